// The CLAP adapter in process, around one instrument (the entry file of the
// build under test is linked in: CLAP_TEST_BRAKKUM2 or a Trommex build):
// process never allocates, whatever events it gets; events it cannot use,
// damaged ones and missing buffers are passed over; blocks longer than the
// host announced still render; flush takes values while not processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "ClapInterface.h"
#include "ClapPlugin.h"
#include "CountingAllocator.h"
#if !CLAP_TEST_BRAKKUM2
#include "TrommexConfig.h"
#endif

// Only this entry is used to reach the plug-in: every Instance calls its init and deinit, and the
// factory tests ask it for factories directly.
extern "C" const clap::PluginEntry clap_entry;

namespace {

// One slot big enough for any event kind the tests build, so the events vector can hold mixed
// kinds at a fixed stride; every kind starts with the header, and the header is what the list's
// get hands out.
union AnyEvent {
  clap::EventHeader header;
  clap::NoteEvent note;
  clap::MidiEvent midi;
  clap::ParamValueEvent value;
};

// The events of one block, kept in room reserved beforehand.
struct Events {
  // ctx is this Events, so size reads count and get indexes events; get does no range check of its
  // own, and because ctx stores this, an Events must stay where it was made.
  clap::InputEvents list{
      this, [](const clap::InputEvents* l) { return static_cast<uint32_t>(static_cast<Events*>(l->ctx)->count); },
      [](const clap::InputEvents* l, uint32_t i) -> const clap::EventHeader* {
        return &static_cast<Events*>(l->ctx)->events[i].header;
      }};
  // 64 slots are made up front and add never grows them, so a block must hold at most 64 events;
  // the busiest block here holds 11 (eight keys at one event each, plus three values).
  std::vector<AnyEvent> events = std::vector<AnyEvent>(64);
  // Reset to 0 by Instance::process after each call, so one Events serves block after block.
  size_t count = 0;

  // Zeroing the whole slot leaves every field the caller does not set at 0 (flags, ports,
  // channels); the size comes from the caller, which lets a test claim a size shorter than the
  // event body.
  AnyEvent& add(uint32_t size, uint32_t time, uint16_t type) {
    AnyEvent& e = events[count++];
    std::memset(&e, 0, sizeof(e));
    e.header = {size, time, clap::kCoreEventSpace, type, 0};
    return e;
  }
  void noteOn(uint32_t time, int key, double velocity) {
    AnyEvent& e = add(sizeof(clap::NoteEvent), time, clap::kNoteOn);
    e.note.noteId = -1;
    // The cast keeps out-of-range keys such as 200 and -1 as given, which the passed-over test
    // relies on.
    e.note.key = static_cast<int16_t>(key);
    e.note.velocity = velocity;
  }
  void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    AnyEvent& e = add(sizeof(clap::MidiEvent), time, clap::kMidi);
    e.midi.data[0] = status;
    e.midi.data[1] = data1;
    e.midi.data[2] = data2;
  }
  // Unlike noteOn, the value event's note id, port, channel and key stay 0 from the memset.
  void value(uint32_t time, clap::Id id, double v) {
    AnyEvent& e = add(sizeof(clap::ParamValueEvent), time, clap::kParamValue);
    e.value.paramId = id;
    e.value.value = v;
  }
};

// A host with no extensions: getExtension answers null for every id and the three request
// callbacks do nothing.
const clap::Host kHost = {clap::kVersion,
                          nullptr,
                          "adapter test",
                          "",
                          "",
                          "1",
                          [](const clap::Host*, const char*) -> const void* { return nullptr; },
                          [](const clap::Host*) {},
                          [](const clap::Host*) {},
                          [](const clap::Host*) {}};

// Runs the lifecycle in order (entry init, factory, create, init, activate, startProcessing) on
// the factory's first descriptor; the destructor undoes it in reverse and deinits the entry.
class Instance {
 public:
  explicit Instance(double rate = 48000.0, uint32_t maxFrames = 512) {
    EXPECT_TRUE(clap_entry.init("/nowhere"));
    const auto* factory = static_cast<const clap::PluginFactory*>(clap_entry.getFactory(clap::kPluginFactoryId));
    const clap::PluginDescriptor* desc = factory->getPluginDescriptor(factory, 0);
    plugin = factory->createPlugin(factory, &kHost, desc->id);
    EXPECT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->init(plugin));
    // Frames range from 1 to maxFrames; the allocation test then sends blocks eight times that
    // maximum.
    EXPECT_TRUE(plugin->activate(plugin, rate, 1, maxFrames));
    EXPECT_TRUE(plugin->startProcessing(plugin));
    params = static_cast<const clap::PluginParams*>(plugin->getExtension(plugin, clap::kExtParams));
  }
  ~Instance() {
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    clap_entry.deinit();
  }

  // Without left there is no output buffer at all (count 0), which is how the passed-over test
  // provokes kProcessError; steadyTime -1 tells the plug-in no steady time is known.
  int32_t process(Events& events, float* left, float* right, uint32_t frames) {
    float* channels[2] = {left, right};
    clap::AudioBuffer output{channels, nullptr, 2, 0, 0};
    clap::Process p{};
    p.steadyTime = -1;
    p.framesCount = frames;
    p.audioOutputs = left ? &output : nullptr;
    p.audioOutputsCount = left ? 1 : 0;
    p.inEvents = &events.list;
    const int32_t status = plugin->process(plugin, &p);
    // Emptied whatever the status, so the next block starts with no events.
    events.count = 0;
    return status;
  }

  double value(clap::Id id) {
    // Starts as NaN, which no EXPECT_EQ matches, so a failed getValue cannot pass as a real value.
    double v = NAN;
    EXPECT_TRUE(params->getValue(plugin, id, &v));
    return v;
  }

  const clap::Plugin* plugin = nullptr;
  const clap::PluginParams* params = nullptr;
};

#if CLAP_TEST_BRAKKUM2
// kPrograms marks builds with a program parameter at id 0x10000, which tests set and read only
// where it is true.
const std::vector<int> kNotes = {36, 38, 40, 41, 43, 45};
constexpr bool kPrograms = true;
#else
const std::vector<int> kNotes = trommex::kFixedNote ? std::vector<int>{36, 38, 40, 41, 43, 45, 47, 48}
                                                    : std::vector<int>{36, 39, 42, 46, 40, 45, 44};
constexpr bool kPrograms = false;
#endif

// An exact compare, so any nonzero residue, however small, counts as sound.
bool audible(const std::vector<float>& samples) {
  for (float s : samples)
    if (s != 0.0f) return true;
  return false;
}

TEST(ClapAdapter, ProcessNeverAllocatesWhateverItGets) {
  Instance instance(48000.0, 512);
  std::vector<float> left(4096), right(4096);
  Events events;
  long allocations = 0;
  for (int block = 0; block < 40; ++block) {
    for (size_t i = 0; i < kNotes.size(); ++i) {
      // (block + i) % 3 rotates each key through a CLAP note-on, a MIDI note-on on channel 4
      // (0x93), or nothing; in block 0 key 0 gets a note-on at frame 0, key 1 a MIDI note at frame
      // 11, key 2 nothing.
      if ((block + i) % 3 == 0) events.noteOn(static_cast<uint32_t>(7 * i), kNotes[i], 0.8);
      if ((block + i) % 3 == 1) events.midi(static_cast<uint32_t>(11 * i), 0x93, static_cast<uint8_t>(kNotes[i]), 90);
    }
    // Values inside the block split it; a program change swaps every value.
    events.value(100, 0, 0.1 + 0.02 * block);
    // Value 0 climbs 0.02 a block, from 0.1 to 0.88 at block 39; the program cycles through 0 to
    // 3.
    events.value(300, 6, 0.3);
    if (kPrograms) events.value(301, 0x10000, block % 4);
    // A block of 4096 frames where the host announced 512.
    const uint32_t frames = block % 5 == 4 ? 4096 : 512;
    // Only the process call sits inside the counting window, so building events does not count.
    counting_allocator::start();
    instance.process(events, left.data(), right.data(), frames);
    allocations += counting_allocator::stop();
  }
#if DRUMS_COUNTING_ALLOCATOR
  // Without the counting allocator, the sum is taken but not checked; audibility still proves the
  // blocks rendered.
  EXPECT_EQ(allocations, 0);
#endif
  EXPECT_TRUE(audible(left));
}

TEST(ClapAdapter, EventsItCannotUseArePassedOver) {
  Instance instance;
  const double before = instance.value(0);
  std::vector<float> left(256), right(256);
  Events events;
  // Another event space, a too-short event, an unknown id, a NaN, a key out
  // of range, a note-off, a velocity-0 note-on, an event past the block.
  AnyEvent& foreign = events.add(sizeof(clap::ParamValueEvent), 0, clap::kParamValue);
  // Space 7 is not the core space, so this value 0.9 for id 0 must leave value 0 as it was.
  foreign.header.spaceId = 7;
  foreign.value.paramId = 0;
  foreign.value.value = 0.9;
  // Only the header fits in its claimed size; its zeroed body must not be read as a value.
  AnyEvent& shortEvent = events.add(sizeof(clap::EventHeader), 0, clap::kParamValue);
  (void)shortEvent;
  events.value(1, 99999, 0.5);
  events.value(2, 0, NAN);
  // Key 200 is above MIDI's 127 and -1 is below 0; neither should sound.
  events.noteOn(3, 200, 1.0);
  events.noteOn(4, -1, 1.0);
  events.midi(5, 0x80, 36, 100);
  // Status 0x90 with velocity 0 is MIDI's note-off form, so with the 0x80 before it nothing
  // sounds.
  events.midi(6, 0x90, 36, 0);
  // Time 100000 lies past the block's 256 frames.
  events.value(100000, 1, 0.25);
  EXPECT_EQ(instance.process(events, left.data(), right.data(), 256), clap::kProcessContinue);
  EXPECT_EQ(instance.value(0), before);
  EXPECT_FALSE(audible(left));
  // The event past the block took effect at its end.
  EXPECT_EQ(instance.value(1), 0.25);
  // No output buffer: an error, but the values are still taken.
  events.value(0, 0, 0.5);
  // Both channels null makes process pass no output buffer.
  EXPECT_EQ(instance.process(events, nullptr, nullptr, 256), clap::kProcessError);
  EXPECT_EQ(instance.value(0), 0.5);
}

TEST(ClapAdapter, FlushTakesValuesWhileNotProcessing) {
  Instance instance;
  // Stopped so the flush runs outside processing; it is started again at the end because the
  // destructor calls stopProcessing.
  instance.plugin->stopProcessing(instance.plugin);
  Events events;
  events.value(0, 2, 0.625);
  events.noteOn(0, kNotes[0], 1.0);  // not a value: flush passes it over
  if (kPrograms) events.value(0, 0x10000, 2);
  // A null context is enough: the push accepts and drops whatever the plug-in sends.
  clap::OutputEvents out{nullptr, [](const clap::OutputEvents*, const clap::EventHeader*) { return true; }};
  instance.params->flush(instance.plugin, &events.list, &out);
  if (kPrograms) {
    // The program was chosen after the value: the value went to the first
    // program, and the third program's own value shows.
    EXPECT_EQ(instance.value(0x10000), 2.0);
  } else {
    EXPECT_EQ(instance.value(2), 0.625);
  }
  instance.plugin->startProcessing(instance.plugin);
}

TEST(ClapAdapter, VelocitiesOfTheTwoDialectsMatch) {
  // MIDI velocity v and CLAP velocity v/127 sound alike, for every v.
  for (int v : {1, 2, 63, 64, 100, 126, 127}) {
    // Two fresh instances so neither hears the other's note; the same Events feeds both because
    // process empties it.
    Instance midi, clap;
    std::vector<float> a(512), b(512), scratch(512);
    Events events;
    events.midi(3, 0x90, static_cast<uint8_t>(kNotes[0]), static_cast<uint8_t>(v));
    midi.process(events, a.data(), scratch.data(), 512);
    events.noteOn(3, kNotes[0], v / 127.0);
    // The right channel goes to a shared scratch buffer and only the left is compared.
    clap.process(events, b.data(), scratch.data(), 512);
    ASSERT_TRUE(audible(a));
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << "velocity " << v << " frame " << i;
  }
}

TEST(ClapAdapter, ProcessBeforeActivationIsAnError) {
  const auto* factory = static_cast<const clap::PluginFactory*>(clap_entry.getFactory(clap::kPluginFactoryId));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->getPluginCount(factory), 1u);
  // An id no descriptor carries must give no plug-in.
  EXPECT_EQ(factory->createPlugin(factory, &kHost, "example.grumvald.nothing"), nullptr);
  EXPECT_EQ(clap_entry.getFactory("clap.preset-discovery-factory"), nullptr);
  const clap::Plugin* plugin = factory->createPlugin(factory, &kHost, factory->getPluginDescriptor(factory, 0)->id);
  ASSERT_TRUE(plugin->init(plugin));
  std::vector<float> left(64), right(64);
  float* channels[2] = {left.data(), right.data()};
  clap::AudioBuffer output{channels, nullptr, 2, 0, 0};
  clap::Process p{};
  p.framesCount = 64;
  p.audioOutputs = &output;
  p.audioOutputsCount = 1;
  // Not yet activated, so the test expects an error; inEvents is null in this Process throughout.
  EXPECT_EQ(plugin->process(plugin, &p), clap::kProcessError);
  // A rate it cannot divide by is refused.
  EXPECT_FALSE(plugin->activate(plugin, 0.0, 1, 64));
  EXPECT_TRUE(plugin->activate(plugin, 44100.0, 1, 64));
  // The same Process, still with no input events, now renders after activation.
  EXPECT_EQ(plugin->process(plugin, &p), clap::kProcessContinue);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

// A host with params and thread-check: the plug-in tells it of new values
// from its main thread only, and a checking build stops at the first call
// from another.
bool onMainThread = true;
// rescans counts params.rescan calls; onMainThread is what the checking host's thread check
// reports and the test flips it to act as another thread.
int rescans = 0;

// Field order: rescan, clear, request_flush; only rescan records anything.
const clap::HostParams kHostParams = {[](const clap::Host*, uint32_t) { ++rescans; },
                                      [](const clap::Host*, clap::Id, uint32_t) {}, [](const clap::Host*) {}};
// is_main_thread answers onMainThread and is_audio_thread its opposite, so exactly one is true.
const clap::HostThreadCheck kHostThreadCheck = {[](const clap::Host*) { return onMainThread; },
                                                [](const clap::Host*) { return !onMainThread; }};
const clap::Host kCheckingHost = {clap::kVersion,
                                  nullptr,
                                  "checking host",
                                  "",
                                  "",
                                  "1",
                                  [](const clap::Host*, const char* id) -> const void* {
                                    if (std::strcmp(id, clap::kExtParams) == 0) return &kHostParams;
                                    if (std::strcmp(id, clap::kExtThreadCheck) == 0) return &kHostThreadCheck;
                                    return nullptr;
                                  },
                                  [](const clap::Host*) {},
                                  [](const clap::Host*) {},
                                  [](const clap::Host*) {}};

TEST(ClapAdapterDeathTest, TellsTheHostOfNewValuesOnItsMainThreadOnly) {
  const auto* factory = static_cast<const clap::PluginFactory*>(clap_entry.getFactory(clap::kPluginFactoryId));
  const clap::Plugin* plugin =
      factory->createPlugin(factory, &kCheckingHost, factory->getPluginDescriptor(factory, 0)->id);
  ASSERT_TRUE(plugin->init(plugin));
  const auto* state = static_cast<const clap::PluginState*>(plugin->getExtension(plugin, clap::kExtState));
  struct Bytes {
    std::vector<uint8_t> data;
    size_t read = 0;
  } bytes;
  // Appends all n bytes and always reports n written.
  const clap::OStream out{&bytes, [](const clap::OStream* s, const void* b, uint64_t n) -> int64_t {
                            auto* self = static_cast<Bytes*>(s->ctx);
                            self->data.insert(self->data.end(), static_cast<const uint8_t*>(b),
                                              static_cast<const uint8_t*>(b) + n);
                            return static_cast<int64_t>(n);
                          }};
  const clap::IStream in{&bytes, [](const clap::IStream* s, void* b, uint64_t n) -> int64_t {
                           auto* self = static_cast<Bytes*>(s->ctx);
                           // Gives at most what is left after read, so a read at the end returns
                           // 0.
                           const size_t count = std::min<size_t>(n, self->data.size() - self->read);
                           std::memcpy(b, self->data.data() + self->read, count);
                           self->read += count;
                           return static_cast<int64_t>(count);
                         }};
  ASSERT_TRUE(state->save(plugin, &out));
  onMainThread = true;
  rescans = 0;
  // Loading the saved state is expected to tell the host through exactly one rescan.
  ASSERT_TRUE(state->load(plugin, &in));
  EXPECT_EQ(rescans, 1);
#if CLAP_THREAD_CHECKS
  onMainThread = false;
  // Rewound so the second load reads the same saved bytes.
  bytes.read = 0;
  // The death test runs the load in a child process, so the flag set above does not change the
  // parent.
  EXPECT_DEATH(state->load(plugin, &in), "params.rescan called off the host's main thread");
#endif
  // Reset in case the death-test block was skipped or a later test shares the flag.
  onMainThread = true;
  plugin->destroy(plugin);
}

}  // namespace
