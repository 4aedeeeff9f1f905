// Each VST3 plug-in under a careless host: values, texts and states outside
// what the plug-in gives are bounded, clamped or refused; malformed output
// buffers get silence and an error; odd velocities play or not as the CLAP
// edition takes them; a program report the host's list refused comes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SloppyEditions.h"
#include "Vst3HostObjects.h"
#include "Vst3Instrument.h"

namespace {

using sloppy::Edition;
using namespace vst3;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32 kBlock = 256;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function, so on a
// failed load the host is still returned and the steps after it fail on their own.
std::unique_ptr<Vst3Instrument> load(const Edition& edition) {
  auto host = std::make_unique<Vst3Instrument>();
  std::string error;
  EXPECT_TRUE(host->load(sloppy::pluginPath(edition, true), 44100, kBlock, error)) << error;
  return host;
}

// Narrows each UTF-16 unit to a char by cast, so only ASCII labels compare meaningfully, and stops
// at the terminator or at 128 units; ok, when given, receives whether the controller answered
// kResultOk, and the text stays empty if nothing was written.
std::string textOf(Vst3Instrument& host, ParamID id, double value, bool* ok = nullptr) {
  String128 text{};
  const bool answered = host.controller()->getParamStringByValue(id, value, text) == kResultOk;
  if (ok) *ok = answered;
  std::string out;
  for (int i = 0; i < 128 && text[i]; ++i) out += static_cast<char>(text[i]);
  return out;
}

// Reads the whole state again on each call, so it reflects what setParamNormalized just pushed;
// each value is a 4-byte float, e.g. index 3 reads bytes 12 to 15 of a Trommex state and bytes 36
// to 39 of a Brakkum2 state.
float storedValue(Vst3Instrument& host, int index) {
  std::vector<uint8_t> state;
  std::string error;
  EXPECT_TRUE(host.getState(state, error)) << error;
  float value = 0.0f;
  // Trommex: the value's own 4 bytes; Brakkum2 (a bank of 1,440 bytes,
  // then the kit setup's record): inside program 0's record.
  const size_t at = state.size() >= 1440 ? 24 + 4 * static_cast<size_t>(index) : 4 * static_cast<size_t>(index);
  std::memcpy(&value, state.data() + at, 4);
  return value;
}

// One block straight through the processor, with our own buffers, events
// and parameter lists.
struct Block {
  // Both channels start at 7.0 so a sample the processor leaves untouched stays distinguishable
  // from silence it wrote.
  std::vector<float> left = std::vector<float>(kBlock, 7.0f), right = std::vector<float>(kBlock, 7.0f);
  float* channels[2] = {left.data(), right.data()};
  AudioBusBuffers bus{2, 0, {channels}};
  vst3host::EventList events;
  vst3host::ParameterChanges inChanges;
  // One output bus, no inputs, 32-bit samples in realtime mode; input parameter changes and input
  // events come from the block's own lists, while output changes, output events and context stay
  // null until a test sets them.
  ProcessData data{kRealtime, kSample32, kBlock, 0, 1, nullptr, &bus, &inChanges, nullptr, &events, nullptr, nullptr};

  tresult run(Vst3Instrument& host) { return host.processor()->process(data); }
  // Largest absolute sample over both channels; it is 0 only if every sample is exactly silent.
  float peak() const {
    float p = 0.0f;
    for (int i = 0; i < kBlock; ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
  }
};

Event noteOn(int16 pitch, float velocity) {
  Event e{};
  e.type = Event::kNoteOnEvent;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  // -1 marks the note as having no ID.
  e.noteOn.noteId = -1;
  return e;
}

class Vst3Sloppy : public testing::TestWithParam<Edition> {};

TEST_P(Vst3Sloppy, TextsStayWithinTheirChoicesForEveryValue) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  const ParamID filter = static_cast<ParamID>(edition.filterSlot);
  // Values past 0 and 1, huge and infinite, must still map to one of the defined texts, as 0, 0.5
  // and 1 do.
  const std::vector<double> values = {0.0, 0.5, 1.0, -1.0, 2.0, 7e8, 1e300, kInf, -kInf};
  for (double v : values) {
    bool ok = false;
    const std::string number = textOf(*host, 0, v, &ok);
    EXPECT_TRUE(ok) << v;
    EXPECT_TRUE(number == "0" || number == "50" || number == "100") << v << ": " << number;
    const std::string choice = textOf(*host, filter, v, &ok);
    EXPECT_TRUE(ok);
    bool known = false;
    // Covers the labels of all editions at once, the short ones and the long low and high pass
    // pair.
    for (const char* label : {"Lo", "Hi", "Bn", "No", "Low pass", "High pass"}) known = known || choice == label;
    EXPECT_TRUE(known) << v << ": " << choice;
    if (const ParameterInfo* program = host->programParameter()) {
      const std::string name = textOf(*host, program->id, v, &ok);
      EXPECT_TRUE(ok);
      EXPECT_TRUE(name == "Soft" || name == "Deep" || name == "Goa" || name == "DEFAULT") << v << ": " << name;
    }
  }
  // NaN alone is refused rather than mapped to a text.
  bool ok = true;
  textOf(*host, 0, kNaN, &ok);
  EXPECT_FALSE(ok);
  if (const ParameterInfo* program = host->programParameter()) {
    EXPECT_NE(host->controller()->setParamNormalized(program->id, kNaN), kResultOk);
    // 7e8 is not refused as an invalid argument but held at the top, which with the four program
    // names above lands on index 3, the last.
    EXPECT_NE(host->controller()->setParamNormalized(program->id, 7e8), kInvalidArgument);
    EXPECT_EQ(host->program(), 3);
  }
}

// At every position a host offers for the list, the text names the choice
// whose value is then stored, and so played.
TEST_P(Vst3Sloppy, AChoicesTextIsTheChoiceStored) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  // The filter slot of the second voice, so the index reaches past the first voice's parameters.
  const int index = edition.slotsPerVoice + edition.filterSlot;
  const ParameterInfo& info = host->info(index);
  // Steps 0.0, 0.1 and so on up to 1.0, crossing the points where the displayed choice changes.
  for (int k = 0; k <= 10; ++k) {
    const double v = k / 10.0;
    const std::string text = textOf(*host, info.id, v);
    ASSERT_EQ(host->controller()->setParamNormalized(info.id, v), kResultOk);
    const float stored = storedValue(*host, index);
    // Maps each label to the exact float the state must hold, e.g. "Hi" must store 0.1f; any other
    // label, such as "High pass", must store 1.0f.
    const float expected = text == "Lo" || text == "Low pass" ? 0.0f
                           : text == "Hi"                     ? 0.1f
                           : text == "Bn"                     ? 0.2f
                           : text == "No"                     ? 0.3f
                                                              : 1.0f;
    // Compared bit for bit, so a value merely close to 0.1f, or -0.0 in place of 0.0, still fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(stored), std::bit_cast<uint32_t>(expected)) << v << " " << text;
    // Formatting the read-back normalized value must give the same label, so display and storage
    // agree.
    EXPECT_EQ(textOf(*host, info.id, host->controller()->getParamNormalized(info.id)), text);
  }
}

TEST_P(Vst3Sloppy, ValuesAndTextsFromTheHostStayWithinZeroToOne) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  struct Case {
    double value;
    double expected;
  };
  // Parameter 3 is set each time and both its normalized value and its float in the state are
  // checked, e.g. 1e30 must read back as exactly 1.0.
  for (const Case& c : std::vector<Case>{{1e30, 1.0}, {-5.0, 0.0}, {kInf, 1.0}, {-kInf, 0.0}, {0.25, 0.25}}) {
    ASSERT_EQ(host->controller()->setParamNormalized(3, c.value), kResultOk) << c.value;
    EXPECT_EQ(host->controller()->getParamNormalized(3), c.expected) << c.value;
    EXPECT_EQ(storedValue(*host, 3), static_cast<float>(c.expected)) << c.value;
  }
  // Runs after the 0.25 case, so a refused NaN must leave 0.25 in place.
  EXPECT_EQ(host->controller()->setParamNormalized(3, kNaN), kInvalidArgument);
  EXPECT_EQ(host->controller()->getParamNormalized(3), 0.25);

  struct TextCase {
    const char16_t* text;
    double expected;  // < 0: refused
  };
  // Parameter 0's text is a percentage: "42" parses to 0.42, "150" is held at 1.0, "-1" at 0.0,
  // and a non-number is refused, which an expected value below zero marks.
  for (const TextCase& c : std::vector<TextCase>{{u"42", 0.42}, {u"150", 1.0}, {u"-1", 0.0}, {u"loud", -1.0}}) {
    String128 text{};
    // Copies only the characters; the zero-initialized String128 supplies the terminator.
    std::memcpy(text, c.text, std::char_traits<char16_t>::length(c.text) * 2);
    // -9.0 is a sentinel that shows whether the controller wrote anything.
    ParamValue value = -9.0;
    const tresult result = host->controller()->getParamValueByString(0, text, value);
    if (c.expected < 0) {
      EXPECT_NE(result, kResultOk);
    } else {
      EXPECT_EQ(result, kResultOk);
      EXPECT_DOUBLE_EQ(value, c.expected);
    }
  }
  // A text filling all 128 units, without a terminator: read to the limit,
  // never past it (the sanitizer build sees any read beyond).
  auto unterminated = std::make_unique<TChar[]>(128);
  for (int i = 0; i < 128; ++i) unterminated[i] = u'9';
  ParamValue value = -9.0;
  host->controller()->getParamValueByString(0, unterminated.get(), value);
  // The result code is not checked; the value must be untouched or inside the range.
  EXPECT_TRUE(value == -9.0 || (value >= 0.0 && value <= 1.0));
}

// A state holding values beyond the range plays as the state with them held
// at the range's ends.
TEST_P(Vst3Sloppy, OutOfRangeValuesInAStateSoundAsTheRangesEnds) {
  const Edition& edition = GetParam();
  // Two instances, wild with the out-of-range state and tame with the same state clamped by hand,
  // must sound alike.
  auto wild = load(edition);
  auto tame = load(edition);
  std::vector<uint8_t> state;
  std::string error;
  ASSERT_TRUE(wild->getState(state, error)) << error;
  std::vector<uint8_t> clamped = state;
  // Same offsets as storedValue, where a state of a bank's size starts its values 24 bytes in.
  const size_t first = state.size() >= 1440 ? 24 : 0;
  for (int k = 0; k < edition.parameters; ++k) {
    // Filter choices are skipped, so their stored values stay as they were in both copies.
    if (k % edition.slotsPerVoice == edition.filterSlot) continue;
    // Each value pushed far past the end it is nearer to.
    float value;
    std::memcpy(&value, &state[first + 4 * static_cast<size_t>(k)], 4);
    // 0.5 splits the range, e.g. a stored 0.7 becomes 1e30 in the wild state and 1.0 in the
    // clamped one, while a stored 0.2 becomes -7 and 0.0.
    const bool high = value >= 0.5f;
    const float big = high ? 1e30f : -7.0f, end = high ? 1.0f : 0.0f;
    std::memcpy(&state[first + 4 * static_cast<size_t>(k)], &big, 4);
    std::memcpy(&clamped[first + 4 * static_cast<size_t>(k)], &end, 4);
  }
  ASSERT_TRUE(wild->setState(state, error)) << error;
  ASSERT_TRUE(tame->setState(clamped, error)) << error;
  std::vector<uint8_t> back;
  ASSERT_TRUE(wild->getState(back, error));
  // The wild instance must report the clamped values back, byte for byte.
  EXPECT_EQ(back, clamped);
  // Every note, then the tails.
  auto play = [&](Vst3Instrument& host) {
    std::vector<MidiMessage> notes;
    // A note-on, status 0x90, for each of the 128 pitches at velocity 100, all in the first block.
    for (int note = 0; note < 128; ++note) notes.push_back({note, 0x90, static_cast<uint8_t>(note), 100});
    std::vector<float> left(8 * kBlock), right(8 * kBlock);
    // Eight blocks, the notes in the first and then seven empty ones, so the release tails are
    // rendered too.
    for (int b = 0; b < 8; ++b)
      host.render(b == 0 ? notes : std::vector<MidiMessage>{}, left.data() + b * kBlock, right.data() + b * kBlock,
                  kBlock);
    // Right is appended after left so one comparison covers both channels.
    left.insert(left.end(), right.begin(), right.end());
    return left;
  };
  const std::vector<float> tameSound = play(*tame), wildSound = play(*wild);
  // Guards against a pass where both instances are simply silent.
  EXPECT_TRUE(std::any_of(tameSound.begin(), tameSound.end(), [](float s) { return s != 0.0f; }));
  EXPECT_TRUE(std::equal(tameSound.begin(), tameSound.end(), wildSound.begin(), wildSound.end(),
                         [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }));
}

TEST_P(Vst3Sloppy, OnlyThisPluginsStateOfExactlyItsSizeLoads) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  // The helper is given a loader for other editions so that their states can be tried on this
  // host.
  sloppy::expectOnlyItsOwnStateLoads(
      edition, *host, [](const Edition& other) -> std::unique_ptr<InstrumentHost> { return load(other); });
}

TEST_P(Vst3Sloppy, MalformedOutputBuffersGetSilenceAndAnError) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  // A 64-bit buffer prefilled with 7.0 that both channel pointers share, so any zero in it means
  // the processor wrote silence.
  std::vector<double> wide(kBlock, 7.0);
  double* wideChannels[2] = {wide.data(), wide.data()};
  struct Case {
    const char* name;
    int32 outputs;
    int32 channels;
    bool nullChannel;
    bool sample64;
  };
  // Each case breaks one thing: no output bus, a one-channel bus, a null second channel, or 64-bit
  // samples the processor must refuse.
  for (const Case& c : {Case{"no outputs", 0, 2, false, false}, Case{"one channel", 1, 1, false, false},
                        Case{"null channel", 1, 2, true, false}, Case{"64-bit", 1, 2, false, true}}) {
    // A fresh Block per case, so its buffers start at 7.0 again, and a full-velocity note so that
    // silence cannot come from an idle synth.
    Block block;
    block.events.add(noteOn(static_cast<int16>(edition.firstNote), 1.0f));
    block.data.numOutputs = c.outputs;
    block.bus.numChannels = c.channels;
    if (c.nullChannel) block.channels[1] = nullptr;
    if (c.sample64) {
      block.data.symbolicSampleSize = kSample64;
      block.bus.channelBuffers64 = wideChannels;
    }
    EXPECT_NE(block.run(*host), kResultOk) << c.name;
    for (int i = 0; i < kBlock; ++i) {
      if (c.sample64) {
        ASSERT_EQ(wide[i], 0.0) << c.name;
        continue;
      }
      // Channels that exist are silent; those the host did not hand over
      // are not ours to touch.
      ASSERT_EQ(block.left[i], c.outputs > 0 ? 0.0f : 7.0f) << c.name;
      // Right is written only when a bus exists, it has two channels and the pointer is set, e.g.
      // the one-channel case zeroes left and leaves right at 7.0.
      ASSERT_EQ(block.right[i], c.outputs > 0 && c.channels > 1 && !c.nullChannel ? 0.0f : 7.0f) << c.name;
    }
  }
  // A block of no frames is no error.
  Block empty;
  // Zero frames with the default one output bus must succeed.
  empty.data.numSamples = 0;
  EXPECT_EQ(empty.run(*host), kResultOk);
}

// The same mapping as the CLAP edition: infinity is the loudest, the
// softest positive velocity plays at 1/127, NaN, 0 and below play nothing.
TEST_P(Vst3Sloppy, VelocitiesPlayAsTheyDoInClap) {
  const Edition& edition = GetParam();
  const auto note = static_cast<int16>(edition.firstNote);
  // A fresh instance for each velocity, so a note from an earlier call cannot add to the peak.
  auto peakOf = [&](float velocity) {
    auto host = load(edition);
    Block block;
    block.events.add(noteOn(note, velocity));
    EXPECT_EQ(block.run(*host), kResultOk);
    return block.peak();
  };
  // Two reference peaks, full velocity and the smallest step of a 7-bit velocity.
  const float loudest = peakOf(1.0f), softest = peakOf(1.0f / 127.0f);
  ASSERT_GT(loudest, 0.0f);
  ASSERT_GT(softest, 0.0f);
  EXPECT_EQ(peakOf(std::numeric_limits<float>::infinity()), loudest);
  // A tiny positive velocity plays at the softest step instead of rounding to silence.
  EXPECT_EQ(peakOf(1e-9f), softest);
  for (float silent : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f}) EXPECT_EQ(peakOf(silent), 0.0f);
}

// Names each instance after its edition so a failure shows which plug-in it came from.
INSTANTIATE_TEST_SUITE_P(Editions, Vst3Sloppy, testing::ValuesIn(sloppy::editions()),
                         [](const testing::TestParamInfo<Edition>& info) { return sloppy::editionName(info.param); });

// A parameter list that takes nothing, as a full or faulty host's may.
class RefusingChanges final : public vst3host::HostObject<IParameterChanges> {
 public:
  // Reports no entries and hands out no queue, so the processor has nowhere to write its report.
  int32 VST3_API getParameterCount() override { return 0; }
  IParamValueQueue* VST3_API getParameterData(int32) override { return nullptr; }
  IParamValueQueue* VST3_API addParameterData(const ParamID&, int32&) override { return nullptr; }
};

TEST(Brakkum2Vst3Sloppy, ProgramNamesFollowTheBankAndAReportRefusedComesAgain) {
  // The third edition, whose state the offsets below treat as a bank.
  const Edition& edition = sloppy::editions()[2];
  auto host = load(edition);
  std::vector<uint8_t> state;
  std::string error;
  ASSERT_TRUE(host->getState(state, error));
  // Writes a name and its terminator at byte 720 of the state, after which program 2's name must
  // read "Night Goa".
  std::memcpy(&state[360 * 2], "Night Goa\0", 10);
  ASSERT_TRUE(host->setState(state, error)) << error;
  EXPECT_EQ(host->programName(2), "Night Goa");
  // 2/3 selects program index 2, the one renamed above, so the program parameter's text follows
  // the bank.
  EXPECT_EQ(textOf(*host, host->programParameter()->id, 2.0 / 3.0), "Night Goa");

  // Selecting the last program changes the values the processor must report to the host.
  ASSERT_EQ(host->controller()->setParamNormalized(host->programParameter()->id, 1.0), kResultOk);
  RefusingChanges refusing;
  Block first;
  first.data.outputParameterChanges = &refusing;
  // The first block's report goes to a list that takes nothing, and the block itself still
  // succeeds.
  ASSERT_EQ(first.run(*host), kResultOk);
  vst3host::ParameterChanges taking;
  Block second;
  second.data.outputParameterChanges = &taking;
  ASSERT_EQ(second.run(*host), kResultOk);
  // The second block, given a list that accepts, must carry the report again with one entry per
  // parameter.
  EXPECT_EQ(taking.getParameterCount(), edition.parameters);
}

}  // namespace
