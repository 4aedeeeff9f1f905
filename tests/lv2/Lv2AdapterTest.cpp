// The LV2 adapter in process, around one instrument (chosen at build time:
// LV2_TEST_BRAKKUM2 or a Trommex build): what it needs from the host, the
// room it reserves, how it reads the event sequence and the control ports,
// a second activation, and a run that never allocates.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "BlockRoom.h"
#include "CountingAllocator.h"
#include "Lv2Plugin.h"
#include "UridMap.h"

#if LV2_TEST_BRAKKUM2
#include "Drum2Instrument.h"
using TestedInstrument = Drum2Instrument;
const std::vector<int> kNotes = {36, 38, 40, 41, 43, 45};
#else
#include "DrumInstrument.h"
using TestedInstrument = DrumInstrument;
const std::vector<int> kNotes = trommex::kFixedNote ? std::vector<int>{36, 38, 40, 41, 43, 45, 47, 48}
                                                    : std::vector<int>{36, 39, 42, 46, 40, 45, 44};
#endif

namespace {

Instrument* makeInstrument(double sampleRate) {
  return new (std::nothrow) TestedInstrument(sampleRate);
}

const LV2_Descriptor kDescriptor = Lv2Plugin::describe<makeInstrument, false>("urn:test:instrument");

struct Event {
  int64_t frame;
  std::vector<uint8_t> bytes;
  bool midi = true;
};

// One plug-in instance with its ports, driven like a host would.
class Instance {
 public:
  /// options: made with the instance's own map (none: no options feature).
  using Options = std::function<std::vector<LV2_Options_Option>(UridMap&)>;
  explicit Instance(const Options& options = nullptr, bool withMap = true, double rate = 48000.0) {
    if (options) optionList = options(urids);
    std::vector<const LV2_Feature*> features;
    if (withMap) features.push_back(&mapFeature);
    if (!optionList.empty()) {
      optionList.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
      optionsFeature.data = optionList.data();
      features.push_back(&optionsFeature);
    }
    features.push_back(nullptr);
    handle = kDescriptor.instantiate(&kDescriptor, rate, "/nowhere/", features.data());
    if (!handle) return;
    TestedInstrument reference(rate);
    controls.resize(static_cast<size_t>(reference.parameterCount()));
    for (size_t k = 0; k < controls.size(); ++k) {
      controls[k] = reference.getParameter(static_cast<int32_t>(k));
      kDescriptor.connect_port(handle, lv2ports::kFirstControl + static_cast<uint32_t>(k), &controls[k]);
    }
    sequence.assign(8192, 0);
    kDescriptor.connect_port(handle, lv2ports::kEvents, sequence.data());
    kDescriptor.activate(handle);
  }
  ~Instance() {
    if (!handle) return;
    kDescriptor.deactivate(handle);
    kDescriptor.cleanup(handle);
  }

  bool exists() const { return handle != nullptr; }
  Lv2Plugin& plugin() { return *static_cast<Lv2Plugin*>(handle); }
  LV2_URID map(const char* uri) { return urids.map(uri); }

  /// Runs one block; events at their frames (unit: frames, or beats).
  void run(const std::vector<Event>& events, float* left, float* right, uint32_t frames, bool beats = false) {
    writeSequence(events, beats);
    runWritten(left, right, frames);
  }

  /// The two halves of run: the host's part, and the plug-in's.
  void writeSequence(const std::vector<Event>& events, bool beats = false) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    seq->atom.type = map(LV2_ATOM__Sequence);
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = beats ? map(LV2_ATOM__beatTime) : map(LV2_ATOM__frameTime);
    seq->body.pad = 0;
    for (const Event& e : events) {
      auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
      event->time.frames = e.frame;
      event->body.size = static_cast<uint32_t>(e.bytes.size());
      event->body.type = e.midi ? map(LV2_MIDI__MidiEvent) : map(LV2_ATOM__Chunk);
      std::memcpy(event + 1, e.bytes.data(), e.bytes.size());
      seq->atom.size += static_cast<uint32_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + e.bytes.size()));
    }
  }
  void runWritten(float* left, float* right, uint32_t frames) {
    kDescriptor.connect_port(handle, lv2ports::kLeft, left);
    kDescriptor.connect_port(handle, lv2ports::kRight, right);
    kDescriptor.run(handle, frames);
  }

  void reactivate() {
    kDescriptor.deactivate(handle);
    kDescriptor.activate(handle);
  }

  std::vector<float> controls;

 private:
  UridMap urids;
  LV2_Feature mapFeature{LV2_URID__map, urids.mapFeatureData()};
  std::vector<LV2_Options_Option> optionList;
  LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
  std::vector<uint64_t> sequence;
  LV2_Handle handle = nullptr;
};

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t n) : left(n, 1.0f), right(n, 1.0f) {}
  bool operator==(const Stereo& o) const {
    return std::memcmp(left.data(), o.left.data(), left.size() * 4) == 0 &&
           std::memcmp(right.data(), o.right.data(), right.size() * 4) == 0;
  }
  bool silent() const {
    for (size_t i = 0; i < left.size(); ++i)
      if (left[i] != 0.0f || right[i] != 0.0f) return false;
    return true;
  }
};

std::vector<uint8_t> noteOn(int note, int velocity, int channel = 0) {
  return {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)};
}

// The instrument itself, given the same notes and block.
Stereo direct(const std::vector<std::pair<int64_t, int>>& notes, uint32_t frames, double rate = 48000.0) {
  TestedInstrument instrument(rate);
  for (const auto& [frame, note] : notes) instrument.noteOn(note, 100, static_cast<int32_t>(frame));
  Stereo out(frames);
  instrument.render(out.left.data(), out.right.data(), static_cast<int32_t>(frames));
  return out;
}

TEST(Lv2Adapter, NeedsUridMapAndNothingElse) {
  EXPECT_FALSE(Instance(nullptr, false).exists());
  EXPECT_TRUE(Instance(nullptr, true).exists());
}

TEST(Lv2Adapter, NoInstanceAtARateTheInstrumentsCannotRenderAt) {
  // Below 8 kHz settings inside 0..1 drive the voices to 1e26..1e37; an
  // instance at another rate would be out of tune: none at all.
  const struct {
    double rate;
    bool exists;
  } cases[] = {{0.0, false},   {-48000.0, false}, {1.0, false},    {4000.0, false}, {7999.0, false},
               {8000.0, true}, {11025.0, true},   {48000.0, true}, {384000.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(Instance(nullptr, true, c.rate).exists(), c.exists);
  }
}

TEST(Lv2Adapter, ReservesTheAnnouncedBlockLengthOrTheFallback) {
  struct Case {
    const char* what;
    const char* key;
    bool asLong;
    int64_t value;
    int32_t expected;
  };
  const Case cases[] = {
      {"no options", nullptr, false, 0, BlockRoom::kFallbackFrames},
      {"maximum", LV2_BUF_SIZE__maxBlockLength, false, 512, 512},
      {"nominal only", LV2_BUF_SIZE__nominalBlockLength, false, 300, 300},
      {"maximum as a long", LV2_BUF_SIZE__maxBlockLength, true, 2048, 2048},
      {"more than the cap", LV2_BUF_SIZE__maxBlockLength, false, 1 << 24, BlockRoom::kMaxFrames},
      {"zero", LV2_BUF_SIZE__maxBlockLength, false, 0, BlockRoom::kFallbackFrames},
      {"another option", LV2_BUF_SIZE__sequenceSize, false, 256, BlockRoom::kFallbackFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t intValue = static_cast<int32_t>(c.value);
    const int64_t longValue = c.value;
    Instance instance([&](UridMap& map) {
      std::vector<LV2_Options_Option> options;
      if (c.key)
        options.push_back({LV2_OPTIONS_INSTANCE, 0, map.map(c.key), c.asLong ? 8u : 4u,
                           map.map(c.asLong ? LV2_ATOM__Long : LV2_ATOM__Int),
                           c.asLong ? static_cast<const void*>(&longValue) : static_cast<const void*>(&intValue)});
      return options;
    });
    ASSERT_TRUE(instance.exists());
    EXPECT_EQ(instance.plugin().roomFrames(), c.expected);
    EXPECT_GE(instance.plugin().getInstrument().allocationFreeFrames(), c.expected);
  }
}

Instance::Options announcing(int32_t& frames) {
  return [&frames](UridMap& map) {
    return std::vector<LV2_Options_Option>{
        {LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__maxBlockLength), 4, map.map(LV2_ATOM__Int), &frames}};
  };
}

TEST(Lv2Adapter, NoteOnsOnAnyChannelStartAtTheirFrames) {
  // What the sequence holds against the note-ons the instrument is given.
  constexpr uint32_t kFrames = 3000;
  Instance instance;
  std::vector<Event> events;
  std::vector<std::pair<int64_t, int>> expected;
  for (size_t i = 0; i < kNotes.size(); ++i) {
    const int64_t frame = 7 + 211 * static_cast<int64_t>(i);
    events.push_back({frame, noteOn(kNotes[i], 100, static_cast<int>(i * 5) % 16)});
    expected.emplace_back(frame, kNotes[i]);
  }
  // Ignored: a note-off, a note-on of velocity 0, a controller, a message
  // too short, and an event that is no MIDI.
  events.insert(events.begin() + 1, {{20, {0x80, static_cast<uint8_t>(kNotes[0]), 64}},
                                     {21, noteOn(kNotes[1], 0)},
                                     {22, {0xB0, 7, 100}},
                                     {23, {0x90, static_cast<uint8_t>(kNotes[1])}},
                                     {24, noteOn(kNotes[1], 100), false}});
  Stereo got(kFrames);
  instance.run(events, got.left.data(), got.right.data(), kFrames);
  const Stereo want = direct(expected, kFrames);
  EXPECT_FALSE(want.silent());
  EXPECT_TRUE(got == want);
}

TEST(Lv2Adapter, AnEventPastTheBlockStartsWithTheNextOne) {
  constexpr uint32_t kFrames = 256;
  Instance instance;
  Stereo first(kFrames), second(kFrames);
  instance.run({{kFrames + 40, noteOn(kNotes[0], 100)}}, first.left.data(), first.right.data(), kFrames);
  instance.run({}, second.left.data(), second.right.data(), kFrames);
  EXPECT_TRUE(first.silent());
  // Held at the block's end: the note sounds from the next block's start.
  EXPECT_TRUE(second == direct({{0, kNotes[0]}}, kFrames));
}

TEST(Lv2Adapter, ASequenceInBeatsPlaysNothing) {
  Instance instance;
  Stereo out(512);
  instance.run({{10, noteOn(kNotes[0], 100)}}, out.left.data(), out.right.data(), 512, true);
  EXPECT_TRUE(out.silent());
}

TEST(Lv2Adapter, ControlValuesAreTakenAtTheStartOfEachRun) {
  Instance instance;
  Instrument& instrument = instance.plugin().getInstrument();
  Stereo out(64);
  instance.controls[0] = 0.75f;
  instance.controls[1] = -0.0f;
  instance.run({}, out.left.data(), out.right.data(), 64);
  EXPECT_EQ(instrument.getParameter(0), 0.75f);
  EXPECT_TRUE(std::signbit(instrument.getParameter(1)));
  // A value that is no number is no setting: the last one stays.
  instance.controls[0] = std::numeric_limits<float>::quiet_NaN();
  instance.controls[2] = std::numeric_limits<float>::infinity();
  const float before = instrument.getParameter(2);
  instance.run({{0, noteOn(kNotes[0], 127)}}, out.left.data(), out.right.data(), 64);
  EXPECT_EQ(instrument.getParameter(0), 0.75f);
  EXPECT_EQ(std::bit_cast<uint32_t>(instrument.getParameter(2)), std::bit_cast<uint32_t>(before));
  for (float v : out.left) EXPECT_TRUE(std::isfinite(v));
}

// Port values beyond 0 to 1 are held at the range's ends; one output left
// unconnected: the other gets silence, not what its buffer held.
TEST(Lv2Adapter, ValuesAreHeldInRangeAndAHalfConnectedOutputIsSilenced) {
  Instance instance;
  Instrument& instrument = instance.plugin().getInstrument();
  instance.controls[0] = 1e30f;
  instance.controls[1] = -3.0f;
  std::vector<float> left(64, 7.0f);
  instance.run({{0, noteOn(kNotes[0], 127)}}, left.data(), nullptr, 64);
  EXPECT_EQ(instrument.getParameter(0), 1.0f);
  EXPECT_EQ(instrument.getParameter(1), 0.0f);
  for (float v : left) ASSERT_EQ(v, 0.0f);
}

TEST(Lv2Adapter, ASecondActivationStartsLikeANewInstance) {
  constexpr uint32_t kFrames = 2048;
  Instance instance;
  instance.controls[0] = 0.4f;
  Stereo played(kFrames);
  instance.run({{0, noteOn(kNotes[0], 100)}, {9, noteOn(kNotes[1], 90)}}, played.left.data(), played.right.data(),
               kFrames);
  ASSERT_FALSE(played.silent());
  instance.reactivate();
  // Nothing rings on; the port values reach the new instrument.
  Stereo after(kFrames);
  instance.run({}, after.left.data(), after.right.data(), kFrames);
  EXPECT_TRUE(after.silent());
  EXPECT_EQ(instance.plugin().getInstrument().getParameter(0), 0.4f);
  // The same notes again sound as they did the first time (noise included).
  Stereo again(kFrames);
  instance.run({{0, noteOn(kNotes[0], 100)}, {9, noteOn(kNotes[1], 90)}}, again.left.data(), again.right.data(),
               kFrames);
  EXPECT_TRUE(again == played);
}

TEST(Lv2Adapter, RunAllocatesNothingAtAnyBlockLength) {
  if (!DRUMS_COUNTING_ALLOCATOR) GTEST_SKIP() << "a sanitizer owns the allocator in this build";
  int32_t announced = 512;
  Instance instance(announcing(announced));
  ASSERT_TRUE(instance.exists());
  std::vector<float> left(20000), right(20000);
  // Blocks of the announced length, shorter ones, and (past what the host
  // announced) a long one, each with every note and a control change; the
  // sequences are made before counting starts.
  const uint32_t lengths[] = {512, 512, 1, 17, 300, 512, 20000, 512};
  std::vector<std::vector<Event>> blocks;
  for (uint32_t frames : lengths) {
    std::vector<Event> events;
    for (size_t i = 0; i < kNotes.size(); ++i)
      events.push_back({static_cast<int64_t>((i * 13) % frames), noteOn(kNotes[i], 100)});
    blocks.push_back(events);
  }
  long allocations = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    instance.controls[b % 3] += 0.01f;
    instance.writeSequence(blocks[b]);
    counting_allocator::start();
    instance.runWritten(left.data(), right.data(), lengths[b]);
    allocations += counting_allocator::stop();
  }
  EXPECT_EQ(allocations, 0);
  bool sound = false;
  for (float v : left) sound = sound || v != 0.0f;
  EXPECT_TRUE(sound);
}

}  // namespace
