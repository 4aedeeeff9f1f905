// Notes and voices: which note starts which voice, what a trigger sets, the
// filter choice, pan and send placement, start delays and envelope ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Drum2Engine.h"
#include "Drum2Voice.h"
#include "NoiseGenerator.h"
#include "TestHost.h"

using namespace brakkum2;

namespace {

// Returns the index of the single active voice, -1 if no voice is active, or -2 as soon as a
// second active voice is found.
int activeVoice(Drum2Plugin& plugin) {
  int found = -1;
  for (int v = 0; v < 6; ++v)
    if (plugin.getEngine().voice(v).isActive()) {
      if (found != -1) return -2;  // more than one
      found = v;
    }
  return found;
}

// One MIDI event for the parameterised note-map test.
struct NoteCase {
  int note;
  int velocity;
  unsigned char status;
  int expectedVoice;  // -1: nothing starts
};

// Lets gtest print a failing case as status, note and velocity instead of raw bytes.
void PrintTo(const NoteCase& c, std::ostream* os) {
  *os << "status " << std::hex << int{c.status} << std::dec << " note " << c.note << " velocity " << c.velocity;
}

class Drum2NoteMap : public ::testing::TestWithParam<NoteCase> {};

TEST_P(Drum2NoteMap, StartsTheVoiceOfTheNote) {
  const NoteCase c = GetParam();
  HostedDrum2 host;
  // Each case sends one event at frame 0 with the given status byte.
  host.play({{c.note, c.velocity, 0, c.status}});
  EXPECT_EQ(activeVoice(*host.plugin), c.expectedVoice);
}

// Only notes 36, 38, 40, 41, 43 and 45 map to voices 0 to 5. Masking to 7 bits turns note 164 into
// 36 and velocity 129 into 1, while velocity 128 becomes 0 and starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Notes, Drum2NoteMap,
    ::testing::Values(NoteCase{36, 100, 0x90, 0}, NoteCase{38, 100, 0x90, 1}, NoteCase{40, 100, 0x90, 2},
                      NoteCase{41, 100, 0x90, 3}, NoteCase{43, 100, 0x90, 4}, NoteCase{45, 100, 0x90, 5},
                      NoteCase{37, 100, 0x90, -1}, NoteCase{39, 100, 0x90, -1}, NoteCase{42, 100, 0x90, -1},
                      NoteCase{44, 100, 0x90, -1}, NoteCase{47, 100, 0x90, -1}, NoteCase{24, 100, 0x90, -1},
                      NoteCase{0, 100, 0x90, -1}, NoteCase{127, 100, 0x90, -1},
                      // any channel; note and velocity bytes are masked to 7 bits
                      NoteCase{36, 100, 0x9F, 0}, NoteCase{36 + 128, 100, 0x90, 0}, NoteCase{45, 1 + 128, 0x95, 5},
                      // velocity 0, note-off and other messages start nothing
                      NoteCase{36, 0, 0x90, -1}, NoteCase{36, 128, 0x90, -1}, NoteCase{36, 100, 0x80, -1},
                      NoteCase{36, 100, 0xA0, -1}, NoteCase{36, 100, 0xB0, -1}));

TEST(Drum2Notes, VelocityScalesByTheFloatNearestOneOver127) {
  HostedDrum2 host;
  host.play({{36, 127, 0}, {38, 64, 0}, {40, 1, 0}});
  Drum2Engine& engine = host.plugin->getEngine();
  EXPECT_EQ(engine.voice(0).getToneEnv(), 1.0f);
  EXPECT_EQ(engine.voice(0).getNoiseEnv(), 1.0f);
  // The expected value is the float product, which can differ in its last bit from 64 / 127.
  EXPECT_EQ(engine.voice(1).getToneEnv(), 64.0f * (1.0f / 127.0f));
  EXPECT_NEAR(engine.voice(1).getToneEnv(), 0.50394, 1e-5);
  EXPECT_EQ(engine.voice(2).getToneEnv(), 1.0f / 127.0f);
}

TEST(Drum2Notes, TheLastNoteForAVoiceInOneListWins) {
  HostedDrum2 host;
  // All three notes hit voice 0. The last in the list (frame 7, velocity 90) sets both the delay
  // and the envelopes, even though it has the earliest frame.
  host.play({{36, 127, 10}, {36, 50, 20}, {36, 90, 7}});
  const Drum2Voice& voice = host.plugin->getEngine().voice(0);
  EXPECT_EQ(voice.getStartDelay(), 7);
  EXPECT_EQ(voice.getToneEnv(), 90.0f * (1.0f / 127.0f));
}

TEST(Drum2Notes, ANegativeFrameStartsAtFrameZero) {
  HostedDrum2 host;
  // Frame -5 is clamped to 0, so sound must appear in the very first sample.
  host.play({{36, 127, -5}});
  EXPECT_EQ(host.plugin->getEngine().voice(0).getStartDelay(), 0);
  std::vector<float> l(16), r(16);
  host.process(l.data(), r.data(), 16);
  EXPECT_NE(l[0] + r[0], 0.0f);
}

// A voice on its own, with a column of values the test controls.
class Drum2VoiceFixture : public ::testing::Test {
 protected:
  // The voice's 14-value column. Every slot not set here stays 0, including filter mode, send and
  // mod depth.
  Drum2VoiceFixture() {
    values[kToneDecay] = 0.5f;
    values[kToneVolume] = 1.0f;
    values[kNoiseDecay] = 0.5f;
    values[kNoiseVolume] = 1.0f;
    values[kCutoff] = 0.5f;
    values[kPan] = 0.5f;
    values[kVolume] = 1.0f;
    values[kPitch] = 0.2f;
  }
  float values[14] = {};
  double rate = 44100.0;
  NoiseGenerator noise;
  // Declared last so that values, rate and noise are set up before it. The tests change values
  // after construction, and the voice picks up the changes.
  Drum2Voice voice{values, rate, noise};
};

TEST_F(Drum2VoiceFixture, TriggerSetsTheStartValues) {
  struct Case {
    float depth;
    float modEnv;
  };
  // The mod envelope starts at 1 - (d^2 - 1)^2. Depth 0.5 gives 1 - (0.25 - 1)^2 = 1 - 0.5625 =
  // 0.4375; depth 1 gives 1; depth 0 gives 0.
  for (const Case& c : {Case{0.5f, 0.4375f}, Case{1.0f, 1.0f}, Case{0.0f, 0.0f}}) {
    values[kModDepth] = c.depth;
    voice.trigger(3, 0.5f);
    EXPECT_EQ(voice.getModEnv(), c.modEnv) << c.depth;
  }
  // These checks see the last trigger: delay 3, velocity 0.5.
  EXPECT_TRUE(voice.isActive());
  EXPECT_TRUE(voice.isPending());
  EXPECT_EQ(voice.getStartDelay(), 3);
  EXPECT_EQ(voice.getToneEnv(), 0.5f);
  EXPECT_EQ(voice.getNoiseEnv(), 0.5f);
  // About 2000 pitch^2 cycles per second: 2 pi 1000 v^2 / rate per half-step.
  EXPECT_NEAR(voice.getPitchStep(), 6.283185307179586 * 1000.0 * 0.04 / 44100.0, 1e-9);
}

// selectFilter truncates the mode. A truncated 0 picks tap 0 and a truncated 1 picks tap 1, so
// 0.99 and -0.5 become 0 and 1.5 becomes 1. Any other result, such as 2, -1, NaN or 1e30, keeps
// the previous tap.
TEST_F(Drum2VoiceFixture, FilterModeTruncates) {
  struct Case {
    float mode;
    int before;
    int after;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{0.99f, 1, 0}, Case{1.0f, 0, 1}, Case{0.0f, 1, 0}, Case{-0.5f, 1, 0}, Case{1.5f, 0, 1},
                        Case{2.0f, 0, 0}, Case{2.0f, 1, 1}, Case{-1.0f, 1, 1}, Case{nan, 1, 1}, Case{1e30f, 0, 0}}) {
    // A known tap is set first and asserted, so each case starts from a fixed state.
    values[kFilterMode] = c.before;
    voice.selectFilter();
    ASSERT_EQ(voice.getFilterTap(), c.before);
    values[kFilterMode] = c.mode;
    voice.selectFilter();
    EXPECT_EQ(voice.getFilterTap(), c.after) << c.mode << " after " << c.before;
  }
}

TEST_F(Drum2VoiceFixture, PanAndSendPlaceTheVoice) {
  struct Case {
    float pan;
    float send;
    bool firstSide;
    bool secondSide;
  };
  // Pan 0 sounds only on the first side, pan 1 only on the second, and 0.5 on both.
  for (const Case& c : {Case{0.0f, 1.0f, true, false}, Case{1.0f, 1.0f, false, true}, Case{0.5f, 0.5f, true, true}}) {
    values[kPan] = c.pan;
    values[kReverbSend] = c.send;
    voice.trigger(0, 1.0f);
    std::vector<float> out0(64), out1(64), send0(64), send1(64);
    voice.render(64, out0.data(), out1.data(), send0.data(), send1.data());
    bool any0 = false, any1 = false;
    for (int i = 0; i < 64; ++i) {
      any0 |= out0[static_cast<size_t>(i)] != 0.0f;
      any1 |= out1[static_cast<size_t>(i)] != 0.0f;
      // the send is the voice's output times the send amount, on each side
      EXPECT_EQ(send0[static_cast<size_t>(i)], c.send * out0[static_cast<size_t>(i)]);
      EXPECT_EQ(send1[static_cast<size_t>(i)], c.send * out1[static_cast<size_t>(i)]);
    }
    // The side checks only ask whether any sample is nonzero; the filter state left over from the
    // previous case does not matter for them.
    EXPECT_EQ(any0, c.firstSide) << "pan " << c.pan;
    EXPECT_EQ(any1, c.secondSide) << "pan " << c.pan;
  }
}

// With a send of 0 the send buffers keep their prefilled 0.25 and -0.25.
TEST_F(Drum2VoiceFixture, ASendOfZeroLeavesTheSendBuffersAlone) {
  values[kReverbSend] = 0.0f;
  voice.trigger(0, 1.0f);
  std::vector<float> out0(64), out1(64), send0(64, 0.25f), send1(64, -0.25f);
  voice.render(64, out0.data(), out1.data(), send0.data(), send1.data());
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(send0[i], 0.25f);
    EXPECT_EQ(send1[i], -0.25f);
  }
}

TEST_F(Drum2VoiceFixture, StartDelayCountsDownAcrossBlocks) {
  // With 128-frame blocks: 300 - 128 = 172, then 172 - 128 = 44, so sound begins at frame 44 of
  // the third block.
  voice.trigger(300, 1.0f);
  std::vector<float> out0(128), out1(128);
  for (int block = 0; block < 2; ++block) {
    // Null send buffers are passed while the fixture's send is 0.
    voice.render(128, out0.data(), out1.data(), nullptr, nullptr);
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(out0[i], 0.0f) << "block " << block;
  }
  EXPECT_EQ(voice.getStartDelay(), 44);
  voice.render(128, out0.data(), out1.data(), nullptr, nullptr);
  for (size_t i = 0; i < 44; ++i) EXPECT_EQ(out0[i], 0.0f) << i;
  EXPECT_NE(out0[44], 0.0f);
  EXPECT_FALSE(voice.isPending());
  EXPECT_EQ(voice.getStartDelay(), 0);
}

// After 20 blocks of 4096 frames, the tone envelope must still read exactly 0.5.
TEST_F(Drum2VoiceFixture, EnvelopesEndTheVoiceOrHoldIt) {
  // Decays of 1 hold both envelopes: the voice never stops.
  values[kToneDecay] = 1.0f;
  values[kNoiseDecay] = 1.0f;
  voice.trigger(0, 0.5f);
  std::vector<float> out0(4096), out1(4096);
  for (int block = 0; block < 20; ++block) voice.render(4096, out0.data(), out1.data(), nullptr, nullptr);
  EXPECT_TRUE(voice.isActive());
  EXPECT_EQ(voice.getToneEnv(), 0.5f);

  // Fast decays end it at the end of the block in which the sum fell below 0.001.
  values[kToneDecay] = 0.0f;
  values[kNoiseDecay] = 0.0f;
  voice.trigger(0, 1.0f);
  int blocks = 0;
  // The cap of 100 blocks makes a voice that never ends fail instead of looping forever.
  while (voice.isActive() && blocks < 100) {
    voice.render(64, out0.data(), out1.data(), nullptr, nullptr);
    ++blocks;
    if (voice.isActive()) {
      EXPECT_GE(voice.getToneEnv() + voice.getNoiseEnv(), 0.001f);
    }
  }
  EXPECT_FALSE(voice.isActive());
  EXPECT_LT(voice.getToneEnv() + voice.getNoiseEnv(), 0.001f);
  // An inactive voice adds nothing.
  std::vector<float> silent0(64, 0.0f), silent1(64, 0.0f);
  // An inactive voice leaves zeroed buffers exactly as they were.
  voice.render(64, silent0.data(), silent1.data(), nullptr, nullptr);
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(silent0[i], 0.0f);
}

TEST(Drum2Engine, ParameterUpdatedReselectsOnlyFilterModes) {
  // Six voices of 14 values each; voice v's filter mode sits at 14 * v + 7, which is 7, 21, 35,
  // 49, 63 and 77.
  float values[84] = {};
  Drum2Engine engine(44100.0, values);
  for (int v = 0; v < 6; ++v) values[14 * v + kFilterMode] = 1.0f;
  // None of these indices is a filter-mode slot: they are negative, next to 7, or past the end
  // (84, and 91 = 14 * 6 + 7). So every voice keeps tap 0 even though every mode now reads 1.
  for (int32_t index : {-7, 0, 6, 8, 84, 91}) engine.parameterUpdated(index);
  for (int v = 0; v < 6; ++v) EXPECT_EQ(engine.voice(v).getFilterTap(), Drum2Voice::kLowPass);
  // 35 = 14 * 2 + 7, so only voice 2 is re-selected.
  engine.parameterUpdated(35);
  for (int v = 0; v < 6; ++v) EXPECT_EQ(engine.voice(v).getFilterTap(), v == 2 ? 1 : 0) << v;
  // selectFilters re-selects every voice at once.
  engine.selectFilters();
  for (int v = 0; v < 6; ++v) EXPECT_EQ(engine.voice(v).getFilterTap(), Drum2Voice::kHighPass);
}

TEST(Drum2Engine, EachEngineHasItsOwnNoise) {
  float values[84] = {};
  // Both engines share one value array but get their own noise sources. Advancing one leaves the
  // other at kStartSeed.
  Drum2Engine a(44100.0, values), b(44100.0, values);
  EXPECT_EQ(a.noiseGenerator().state(), NoiseGenerator::kStartSeed);
  a.noiseGenerator().next();
  EXPECT_NE(a.noiseGenerator().state(), b.noiseGenerator().state());
  EXPECT_EQ(b.noiseGenerator().state(), NoiseGenerator::kStartSeed);
}

}  // namespace
