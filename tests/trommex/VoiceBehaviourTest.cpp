// What single parameter values do to a voice: pan, resonance, cutoff, the
// hold of a Release of 1, the filter choice, and when a voice falls silent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TrommexTestSupport.h"

using namespace trommex_test;
using trommex::kFilter;
using trommex::kNumVoices;

namespace {

//                     Pitch  ModAmt ModRte Rel     Vol   Filter Cut     Res    NRel   NVol   Pan    Crush Vol
const VoiceValues kDrum = {0.2f, 0.1f, 0.3f, 0.7f, 1.0f, 0.0f, 0.4f, 0.1f, 0.6f, 0.5f, 0.5f, 0.0f, 1.0f};

// Returns a copy of values with one slot replaced. The argument is taken by value, so a constant
// such as kDrum never changes, and calls can be nested to change several slots.
VoiceValues with(VoiceValues values, int slot, float value) {
  values[static_cast<size_t>(slot)] = value;
  return values;
}

// Builds a fresh engine at rate and writes values into voice index 2. Storing parameter 100 makes
// every voice re-select its filter from the stored values. The voice is then triggered at frame 0
// and frames are rendered in blocks of 256.
Stereo renderNote(const VoiceValues& values, int frames, float velocity = 0.75f, double rate = 44100.0) {
  DrumEngine engine(rate);
  writeVoice(engine.params, 2, values);
  engine.parameterUpdated(100);
  engine.voice(2).trigger(0, velocity);
  return renderEngine(engine, frames, 256);
}

// Returns true at the first sample that compares unequal to 0. An empty vector gives false, and
// -0.0f counts as zero because it compares equal.
bool anyNonZero(const std::vector<float>& v) {
  for (float x : v)
    if (x != 0.0f) return true;
  return false;
}

// Pan 1 sends the whole voice to the first output and Pan 0 sends it to the second. Pan 0.5 gives
// both outputs the same bits, frame by frame.
TEST(VoiceBehaviour, PanSharesTheVoiceBetweenTheOutputs) {
  {
    const Stereo out = renderNote(with(kDrum, trommex::kPan, 1.0f), 8192);
    EXPECT_TRUE(anyNonZero(out.first));
    // The far side must hold exact zeros, not merely quiet samples.
    for (float x : out.second) ASSERT_EQ(x, 0.0f);
  }
  {
    const Stereo out = renderNote(with(kDrum, trommex::kPan, 0.0f), 8192);
    EXPECT_TRUE(anyNonZero(out.second));
    for (float x : out.first) ASSERT_EQ(x, 0.0f);
  }
  {
    const Stereo out = renderNote(with(kDrum, trommex::kPan, 0.5f), 8192);
    EXPECT_TRUE(anyNonZero(out.first));
    // sameBits demands identical bit patterns, so two values that are close but round apart would
    // fail.
    for (size_t i = 0; i < out.first.size(); ++i) ASSERT_TRUE(sameBits(out.first[i], out.second[i])) << "frame " << i;
  }
}

// Each of the four filter choices 0, 0.1, 0.2 and 0.3 is tried on a freshly triggered voice with
// Res 1. Every frame on both outputs must be exactly zero.
TEST(VoiceBehaviour, ResonanceOneLetsNoInputIntoTheFilter) {
  for (float filter : {0.0f, 0.1f, 0.2f, 0.3f}) {
    SCOPED_TRACE("Filter " + std::to_string(filter));
    VoiceValues values = with(with(kDrum, kFilter, filter), trommex::kRes, 1.0f);
    // Crush is set to 0 here, so the check does not depend on the crush slot of kDrum.
    values[trommex::kCrush] = 0.0f;
    const Stereo out = renderNote(values, 8192);
    for (size_t i = 0; i < out.first.size(); ++i) ASSERT_TRUE(out.first[i] == 0.0f && out.second[i] == 0.0f);
  }
}

TEST(VoiceBehaviour, ResonanceOneKeepsWhatTheFilterHoldsWhateverTheInput) {
  // Charge a band-pass with a note, then set Res to 1: the filter rings on
  // its own, the same whether the input is loud or silent.
  Stereo rings[2];
  // After charging, run 0 feeds the filter only tone and run 1 only noise. Bit-equal rings show
  // that Res 1 ignores whichever source is loud.
  for (int run = 0; run < 2; ++run) {
    DrumEngine engine(44100.0);
    // Filter 0.2 is the band-pass, and a Tone Release of 1 keeps the tone envelope from decaying
    // while the filter charges.
    VoiceValues values = with(with(kDrum, kFilter, 0.2f), trommex::kToneRelease, 1.0f);
    writeVoice(engine.params, 0, values);
    engine.parameterUpdated(100);
    engine.voice(0).trigger(0, 1.0f);
    // The audio of the charging stretch is discarded; only the filter state carried into the next
    // render matters.
    renderEngine(engine, 512, 512);
    // Voice 0's slots start at index 0, so these plain indices change voice 0 in the store
    // directly, without a re-selection call.
    engine.params[trommex::kRes] = 1.0f;
    engine.params[trommex::kToneVol] = run == 0 ? 1.0f : 0.0f;
    engine.params[trommex::kNoiseVol] = run == 0 ? 0.0f : 1.0f;
    rings[run] = renderEngine(engine, 4096, 512);
  }
  // The ring must be audible, or two silent runs would match trivially.
  EXPECT_TRUE(anyNonZero(rings[0].first));
  for (size_t i = 0; i < rings[0].first.size(); ++i)
    ASSERT_TRUE(sameBits(rings[0].first[i], rings[1].first[i])) << "frame " << i;
}

TEST(VoiceBehaviour, CutZeroHighPassPassesTheInputStraightThroughFullyCrushed) {
  // Voice 8 of the per-note defaults: high-pass, Cut 0, Res 0, Crush 1; here
  // with Pan 1 so the first output is the plain sum of both half-steps.
  const VoiceValues voice8 = {0.21f, 0.13f, 0.0f, 0.804999f, 1.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.105f, 1.0f, 1.0f, 1.0f};
  const Stereo high = renderNote(voice8, 8192, 1.0f);
  EXPECT_TRUE(anyNonZero(high.first));
  for (size_t i = 0; i < high.first.size(); ++i) {
    // A sample is on the grid when 16 times it is a whole number: 0.3125 gives 5 and passes, while
    // 0.3 gives 4.8 and fails.
    const float sixteenths = high.first[i] * 16.0f;
    ASSERT_EQ(sixteenths, std::trunc(sixteenths)) << "frame " << i << " is not on the 1/16 grid";
    // Pan 1 leaves the second output at exact zero.
    ASSERT_EQ(high.second[i], 0.0f);
  }
  // With f = 0 low-pass and band-pass stay empty, and notch = high + 0.
  for (float filter : {0.0f, 0.2f}) {
    const Stereo silent = renderNote(with(voice8, kFilter, filter), 8192, 1.0f);
    EXPECT_FALSE(anyNonZero(silent.first)) << "Filter " << filter;
  }
  const Stereo notch = renderNote(with(voice8, kFilter, 0.3f), 8192, 1.0f);
  // The notch render must equal the high-pass render bit for bit, frame by frame.
  for (size_t i = 0; i < notch.first.size(); ++i) ASSERT_TRUE(sameBits(notch.first[i], high.first[i]));
}

// At each rate from 22050 to 192000, both envelopes must still hold exactly the velocity 0.5 three
// seconds after the trigger, and the voice must still be on. A Release of 1 therefore loses
// nothing to rounding at any rate.
TEST(VoiceBehaviour, ReleaseOfOneHoldsTheEnvelopeExactly) {
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    DrumEngine engine(rate);
    VoiceValues values = with(with(kDrum, trommex::kToneRelease, 1.0f), trommex::kNoiseRelease, 1.0f);
    writeVoice(engine.params, 1, values);
    engine.voice(1).trigger(0, 0.5f);
    // Renders three seconds of frames at each rate (132300 at 44100) in blocks of 512; the audio
    // itself is not inspected.
    renderEngine(engine, 3 * static_cast<int>(rate), 512);
    EXPECT_EQ(engine.voice(1).getToneEnv(), 0.5f);
    EXPECT_EQ(engine.voice(1).getNoiseEnv(), 0.5f);
    EXPECT_TRUE(engine.voice(1).isActive());
  }
}

// Only the tone is held, at its velocity 0.25, which keeps the envelope sum far above the
// switch-off threshold. The voice stays on for ten seconds even though the noise has decayed below
// a millionth.
TEST(VoiceBehaviour, ToneReleaseOneKeepsTheVoiceOnWhileTheNoiseDecays) {
  DrumEngine engine(44100.0);
  writeVoice(engine.params, 0, with(with(kDrum, trommex::kToneRelease, 1.0f), trommex::kNoiseRelease, 0.0f));
  engine.voice(0).trigger(0, 0.25f);
  renderEngine(engine, 10 * 44100, 1024);
  EXPECT_EQ(engine.voice(0).getToneEnv(), 0.25f);
  EXPECT_LT(engine.voice(0).getNoiseEnv(), 1e-6f);
  EXPECT_TRUE(engine.voice(0).isActive());
}

// The steps are applied in order, so a row that keeps the previous choice expects the tap left by
// the row before it. Values between choices fall to the lower one: 0.35 gives 3 and 0.15 gives 1.
// NaN also keeps the previous tap.
TEST(VoiceBehaviour, FilterChoiceFromTheFilterValue) {
  struct Step {
    float value;
    int tap;
  };
  // 0.4 (k = 4) keeps the previous choice; -0.2 is held at 0 (k = 0) and
  // 2 at 1 (k = 10, which keeps it).
  const Step steps[] = {{0.35f, 3},  {0.4f, 3},  {0.05f, 0}, {0.4f, 0},
                        {0.15f, 1},  {0.25f, 2}, {0.4f, 2},  {-0.2f, 0},
                        {0.0f, 0},   {0.1f, 1},  {0.2f, 2},  {0.3f, 3},
                        {-0.05f, 0}, {0.3f, 3},  {2.0f, 3},  {std::numeric_limits<float>::quiet_NaN(), 3}};
  // A fresh plugin is made for each voice index, so each voice starts from its default tap.
  // setParameter re-selects at once, unlike a write into engine.params.
  for (int voice = 0; voice < kNumVoices; ++voice) {
    DrumPlugin plugin(nullptr);
    for (const Step& s : steps) {
      // A voice's slots start at voice * kSlotsPerVoice, and kFilter is the offset of the filter
      // slot within them.
      plugin.setParameter(voice * kSlotsPerVoice + kFilter, s.value);
      ASSERT_EQ(plugin.getEngine().voice(voice).getFilterTap(), s.tap) << "voice " << voice << ", value " << s.value;
    }
  }
}

// On a fresh plugin, a voice whose default filter value is 0 must show tap 0, and every other
// default must show tap 1.
TEST(VoiceBehaviour, DefaultsSelectTheirFilters) {
  DrumPlugin plugin(nullptr);
  for (int voice = 0; voice < kNumVoices; ++voice) {
    const float value = plugin.getParameter(voice * kSlotsPerVoice + kFilter);
    EXPECT_EQ(plugin.getEngine().voice(voice).getFilterTap(), value == 0.0f ? 0 : 1) << "voice " << voice;
  }
}

// A write into engine.params changes no voice. parameterUpdated re-selects only the voice that
// owns the index, an ordinary index re-selects nothing, and index 100 re-selects all voices.
TEST(VoiceBehaviour, IndexHundredReselectsEveryFilter) {
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  // Values written into the store without an update are not yet heard.
  for (int voice = 0; voice < kNumVoices; ++voice) engine.params[voice * kSlotsPerVoice + kFilter] = 0.3f;
  engine.parameterUpdated(kFilter + kSlotsPerVoice);  // voice 2 only
  for (int voice = 0; voice < kNumVoices; ++voice)
    EXPECT_EQ(engine.voice(voice).getFilterTap() == 3, voice == 1) << "voice " << voice;
  engine.parameterUpdated(99);  // an ordinary slot of voice 8: nothing
  // Voice 0 still shows its old tap after the update for index 99.
  EXPECT_NE(engine.voice(0).getFilterTap(), 3);
  // Parameter 100 is an ordinary parameter too; storing it refreshes all.
  plugin.setParameter(100, plugin.getParameter(100));
  // Storing index 100, even with its unchanged value, re-selected every voice from the 0.3 in the
  // store.
  for (int voice = 0; voice < kNumVoices; ++voice) EXPECT_EQ(engine.voice(voice).getFilterTap(), 3);
}

// A rate equal to the current one changes nothing, not even the filter choice. A new rate
// re-selects the filters from the store and updates both the engine's rate and the plugin's rate.
TEST(VoiceBehaviour, SameSampleRateLeavesTheEngineAlone) {
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  engine.params[kFilter] = 0.3f;  // heard only after a re-selection
  plugin.setSampleRate(44100.0f);
  // The tap is still the default, because 44100 is the rate the engine already has.
  EXPECT_EQ(engine.voice(0).getFilterTap(), 0);
  plugin.setSampleRate(48000.0f);
  EXPECT_EQ(engine.voice(0).getFilterTap(), 3);
  EXPECT_EQ(engine.sampleRate, 48000.0);
  EXPECT_EQ(plugin.getSampleRate(), 48000.0f);
  engine.params[kFilter] = 0.1f;
  plugin.setSampleRate(48000.0f);
  // The tap stays 3 although the store now holds 0.1, because 48000 was already the rate.
  EXPECT_EQ(engine.voice(0).getFilterTap(), 3);
}

// Each unusable rate (zero, negative, infinite or NaN) is ignored: the rate stays 48000 and no
// filter is re-selected. A note played afterwards matches a reference voice at 48000 sample for
// sample.
TEST(VoiceBehaviour, UnusableSampleRateLeavesTheEngineOnItsLastRate) {
  for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE("rate " + std::to_string(bad));
    DrumPlugin plugin(nullptr);
    DrumEngine& engine = plugin.getEngine();
    plugin.setSampleRate(48000.0f);
    engine.params[kFilter] = 0.3f;  // would be heard after a re-selection
    plugin.setSampleRate(bad);
    EXPECT_EQ(engine.sampleRate, 48000.0);
    EXPECT_EQ(engine.voice(0).getFilterTap(), 0);
    // The store goes back to 0, so the reference built from these parameters uses the low-pass
    // that voice 0 still has selected.
    engine.params[kFilter] = 0.0f;

    // A note played across the bad rate sounds as at 48000.
    ReferenceVoice reference(engine.params, 48000.0, engine.noiseGenerator().state());
    // The reference took the engine's noise generator state before the note, so both draw the same
    // noise.
    EventList events;
    // Velocity 127 is matched by triggering the reference at 127/128 = 0.9921875.
    plugin.processEvents(events.noteOn(36, 127).get());
    reference.trigger(0.9921875f);
    const Stereo out = renderPlugin(plugin, 1024, 256);
    for (size_t i = 0; i < out.first.size(); ++i) {
      float first, second;
      reference.frame(first, second);
      ASSERT_TRUE(sameBits(out.first[i], first) && sameBits(out.second[i], second)) << "frame " << i;
    }
  }
}

// With Tone Release 0.3, the voice is checked after every 100-frame block. It must be active
// exactly when the sum of the tone and noise envelopes is not below 0.001, so it switches off at
// the end of the first block whose closing sum falls below.
TEST(VoiceBehaviour, VoiceSwitchesOffAtTheEndOfTheBlockItsEnvelopesFellBelowAThousandth) {
  DrumEngine engine(44100.0);
  writeVoice(engine.params, 0, with(kDrum, trommex::kToneRelease, 0.3f));
  engine.voice(0).trigger(0, 1.0f);
  bool wasActive = true;
  int blocks = 0;
  // The loop gives up after 10000 blocks, one million frames; the assertion after it then requires
  // that the voice did switch off.
  for (; blocks < 10000 && wasActive; ++blocks) {
    renderEngine(engine, 100, 100);
    const DrumVoice& v = engine.voice(0);
    const float sum = v.getToneEnv() + v.getNoiseEnv();
    ASSERT_EQ(v.isActive(), !(sum < 0.001f)) << "block " << blocks << ", envelope sum " << sum;
    wasActive = v.isActive();
  }
  ASSERT_FALSE(wasActive);
  // Off means off: the envelopes stay where they stopped and nothing sounds.
  const float tone = engine.voice(0).getToneEnv();
  const Stereo after = renderEngine(engine, 4096, 512);
  EXPECT_FALSE(anyNonZero(after.first) || anyNonZero(after.second));
  EXPECT_EQ(engine.voice(0).getToneEnv(), tone);
}

TEST(VoiceBehaviour, EnvelopeSumOfNineTenThousandthsSwitchesOffEvenWhileTheFilterRings) {
  // Releases of 1 hold both envelopes at the velocity, so the sum is 2 x
  // velocity: 0.0009 is below the threshold, 0.001 is not.
  const VoiceValues held =
      with(with(with(kDrum, trommex::kToneRelease, 1.0f), trommex::kNoiseRelease, 1.0f), trommex::kRes, 1.0f);
  {
    DrumEngine engine(44100.0);
    // Res is 0 while charging, because with Res 1 the filter takes in no input.
    writeVoice(engine.params, 0, with(held, trommex::kRes, 0.0f));
    engine.voice(0).trigger(0, 0.5f);
    renderEngine(engine, 256, 256);  // charges the filter
    engine.params[trommex::kRes] = 1.0f;
    const Stereo ringing = renderEngine(engine, 256, 256);
    EXPECT_TRUE(anyNonZero(ringing.first));
    // Retriggering at 0.00045 puts both held envelopes at 0.00045. Their sum of 0.0009 is below
    // the threshold while the filter keeps ringing.
    engine.voice(0).trigger(0, 0.00045f);
    const Stereo last = renderEngine(engine, 256, 256);
    EXPECT_TRUE(anyNonZero(last.first)) << "the block that ends below the threshold still sounds";
    // The voice switched off at the end of that block, even though its filter was still ringing.
    EXPECT_FALSE(engine.voice(0).isActive());
    const Stereo next = renderEngine(engine, 256, 256);
    EXPECT_FALSE(anyNonZero(next.first) || anyNonZero(next.second));
  }
  {
    DrumEngine engine(44100.0);
    writeVoice(engine.params, 0, held);
    // Envelopes of 0.0005 each sum to exactly 0.001, which is not below the threshold, so the
    // voice is still on after one second.
    engine.voice(0).trigger(0, 0.0005f);
    renderEngine(engine, 44100, 1024);
    EXPECT_TRUE(engine.voice(0).isActive());
  }
}

// processReplacing must overwrite both outputs with +0.0, both before any note and after one has
// played out. NaN, 7, -1 and infinity are put in the buffers first, so a leftover value or any
// adding onto the buffers would show.
TEST(PluginAudio, SilentVoicesWriteExactZeros) {
  DrumPlugin plugin(nullptr);
  std::vector<float> a(300, std::numeric_limits<float>::quiet_NaN()), b(300, 7.0f);
  float* outputs[] = {a.data(), b.data()};
  plugin.processReplacing(nullptr, outputs, 300);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(sameBits(a[i], 0.0f) && sameBits(b[i], 0.0f)) << i;

  // Again once a note has played out.
  EventList events;
  plugin.processEvents(events.noteOn(36, 127).get());
  // Renders blocks of 300 frames until voice 0 switches off, for at most 2000 blocks.
  for (int block = 0; block < 2000 && plugin.getEngine().voice(0).isActive(); ++block)
    plugin.processReplacing(nullptr, outputs, 300);
  ASSERT_FALSE(plugin.getEngine().voice(0).isActive());
  std::fill(a.begin(), a.end(), -1.0f);
  std::fill(b.begin(), b.end(), std::numeric_limits<float>::infinity());
  plugin.processReplacing(nullptr, outputs, 300);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(sameBits(a[i], 0.0f) && sameBits(b[i], 0.0f)) << i;
}

}  // namespace
