// What a hostile or careless host can hand the plug-ins: NaN and infinite
// parameter values and chunks, finite values far outside 0..1, sample rates
// that cannot be, negative frame counts, missing output buffers and frame
// offsets outside the block. None may crash them, write where it should not,
// or leave them sounding NaN for good.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <vector>

#include "RobustPlugins.h"

namespace robust {
namespace {

constexpr int kBlock = 256;

class BadValueTest : public testing::TestWithParam<PluginUnderTest> {};

// Quiet and signalling NaNs of both signs, and both infinities.
const std::vector<uint32_t> kNonFiniteBits = {0x7FC00000u, 0xFFC00000u, 0x7F800001u,
                                              0xFFBFFFFFu, 0x7F800000u, 0xFF800000u};

TEST_P(BadValueTest, NonFiniteParameterValuesAreIgnored) {
  const PluginUnderTest& plugin = GetParam();
  auto host = startPlugin(plugin);
  ASSERT_TRUE(host->isOpen());
  const std::vector<uint8_t> chunkBefore = host->getChunk(false);
  const std::vector<uint32_t> before = parameterBits(*host, plugin.numParams);
  const int last = plugin.numParams - 1;
  for (uint32_t bits : kNonFiniteBits)
    for (int index : {0, plugin.filterSlot, plugin.cutoffSlot, last}) {
      SCOPED_TRACE(testing::Message() << "index " << index << " bits 0x" << std::hex << bits);
      host->clearRequests();
      host->setParameter(index, floatOf(bits));
      EXPECT_EQ(bitsOf(host->getParameter(index)), before[static_cast<size_t>(index)]);
      EXPECT_EQ(host->countRequests(audioMasterUpdateDisplay), 0);
    }
  EXPECT_EQ(host->getChunk(false), chunkBefore);
  // The voices still sound as before: nothing reached the engine.
  EXPECT_TRUE(render(*host, 4, kBlock, everyVoice(plugin, 0)).allFinite());
}

TEST_P(BadValueTest, FiniteValuesOutsideTheRangeAreHeldAtItsEnds) {
  const PluginUnderTest& plugin = GetParam();
  auto host = startPlugin(plugin);
  ASSERT_TRUE(host->isOpen());
  struct Case {
    float value;
    float stored;
  };
  // Values in range (-0 and the tiniest included) bit for bit as given.
  const Case cases[] = {{-0.0f, -0.0f},  {-1.0f, 0.0f},      {2.5f, 1.0f},     {1e30f, 1.0f},   {-FLT_MAX, 0.0f},
                        {FLT_MAX, 1.0f}, {FLT_MIN, FLT_MIN}, {1e-45f, 1e-45f}, {-1e-40f, 0.0f}, {0.75f, 0.75f}};
  int index = 0;
  for (const Case& c : cases) {
    host->setParameter(index, c.value);
    EXPECT_EQ(bitsOf(host->getParameter(index)), bitsOf(c.stored)) << "value " << c.value;
    index += 5;
  }
}

TEST_P(BadValueTest, ChunkHoldingNaNOrInfinityIsRefusedLikeAWrongSize) {
  const PluginUnderTest& plugin = GetParam();
  auto host = startPlugin(plugin);
  ASSERT_TRUE(host->isOpen());
  // Something to lose: every value moved off its default.
  for (int k = 0; k < plugin.numParams; ++k) host->setParameter(k, host->getParameter(k) * 0.5f + 0.25f);
  const std::vector<uint8_t> bankBefore = host->getChunk(false);
  const std::vector<uint32_t> before = parameterBits(*host, plugin.numParams);
  const bool wrongSizeSendsUpdateDisplay = plugin.numPrograms > 1;

  // Positions of the poisoned value, as a byte offset into each chunk form.
  struct Form {
    bool preset;
    int bytes;
    std::vector<int> offsets;
  };
  std::vector<Form> forms;
  if (plugin.numPrograms > 1) {
    // Bank: program records of 24 name bytes and the values; preset: values.
    forms.push_back({false, plugin.bankBytes, {24, 24 + 4 * (plugin.numParams - 1), 360 * 2 + 24 + 40, 1440 - 4}});
    forms.push_back({true, plugin.presetBytes, {0, 4 * 7, plugin.presetBytes - 4}});
  } else {
    forms.push_back({false, plugin.bankBytes, {0, 4 * plugin.filterSlot, plugin.bankBytes - 4}});
    forms.push_back({true, plugin.bankBytes, {4 * plugin.cutoffSlot}});
  }
  for (const Form& form : forms) {
    const std::vector<uint8_t> good = host->getChunk(form.preset);
    ASSERT_EQ(static_cast<int>(good.size()), form.bytes);
    for (int offset : form.offsets)
      for (uint32_t bits : kNonFiniteBits) {
        SCOPED_TRACE(testing::Message() << (form.preset ? "preset" : "bank") << " offset " << offset);
        std::vector<uint8_t> bad = good;
        // Every other value changed as well: a partial load would show.
        for (size_t b = 0; b + 4 <= bad.size(); b += 4)
          if (plugin.numPrograms == 1 || form.preset || b % 360 >= 24) {
            float v;
            std::memcpy(&v, &bad[b], 4);
            v = v * 0.5f + 0.125f;
            std::memcpy(&bad[b], &v, 4);
          }
        std::memcpy(&bad[static_cast<size_t>(offset)], &bits, 4);
        host->clearRequests();
        EXPECT_EQ(host->setChunk(bad, form.preset), 0);
        EXPECT_EQ(host->countRequests(audioMasterUpdateDisplay), wrongSizeSendsUpdateDisplay ? 1 : 0);
        EXPECT_EQ(host->getChunk(false), bankBefore);
        EXPECT_EQ(parameterBits(*host, plugin.numParams), before);
      }
  }
  // The same chunk without the poison loads.
  EXPECT_EQ(host->setChunk(bankBefore, false), plugin.bankBytes);
}

// Finite values far out of range drive a voice's oscillator, envelopes or
// filter (and Brakkum2's reverb) past what a float holds. The host never
// sees the NaN or infinity: the voice that produced it stops, the reverb is
// cleared, and the block carries zeros where those samples were.
TEST_P(BadValueTest, AbsurdFiniteValuesNeverReachTheOutputsAsNaNOrInfinity) {
  const PluginUnderTest& plugin = GetParam();
  const std::vector<float> values = {1e9f, -1e9f, 1e20f, 1e30f, -FLT_MAX, FLT_MAX};
  for (int slot = 0; slot < plugin.slotsPerVoice; ++slot) {
    if (slot == plugin.noteSlot) continue;
    for (float value : values) {
      SCOPED_TRACE(testing::Message() << "slot " << slot << " value " << value);
      auto host = startPlugin(plugin);
      ASSERT_TRUE(host->isOpen());
      const int voices = static_cast<int>(plugin.voiceNotes.size());
      for (int v = 0; v < voices; ++v) host->setParameter(v * plugin.slotsPerVoice + slot, value);
      // Notes from a fresh start, and again into whatever state the first
      // ones left behind.
      ASSERT_TRUE(render(*host, 6, kBlock, everyVoice(plugin, 0)).allFinite());
      ASSERT_TRUE(render(*host, 6, kBlock, everyVoice(plugin, 17)).allFinite());
    }
  }
}

// Once the values are back, the next notes sound at their usual level.
TEST_P(BadValueTest, VoicesStartCleanAfterValuesFarOutOfRange) {
  const PluginUnderTest& plugin = GetParam();
  struct Case {
    const char* what;
    int slot;
    float value;
  };
  const Case cases[] = {{"cutoff 1e20 drives the filter to NaN", plugin.cutoffSlot, 1e20f},
                        {"pitch 1e9 drives the oscillator to NaN", 0, 1e9f},
                        {"volume 1e30 makes a deafening reverb", plugin.volumeSlot, 1e30f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto host = startPlugin(plugin);
    ASSERT_TRUE(host->isOpen());
    const std::vector<uint8_t> good = host->getChunk(false);
    const int voices = static_cast<int>(plugin.voiceNotes.size());
    for (int v = 0; v < voices; ++v) host->setParameter(v * plugin.slotsPerVoice + c.slot, c.value);
    const Recording broken = render(*host, 4, kBlock, everyVoice(plugin, 0));
    EXPECT_TRUE(broken.allFinite());

    ASSERT_EQ(host->setChunk(good, false), plugin.bankBytes);
    render(*host, 2, kBlock);
    // Long enough for the old notes to decay and any reverb tail to come round.
    const Recording recovered = render(*host, 200, kBlock, everyVoice(plugin, 10));
    EXPECT_TRUE(recovered.allFinite());
    EXPECT_TRUE(recovered.anySound());
    EXPECT_LT(recovered.peak(), 100.0f);
  }
}

// An absurd value plays as the range's end, not as an envelope that grows
// past what a float holds.
TEST_P(BadValueTest, AnAbsurdValueSoundsAsTheRangesEnd) {
  const PluginUnderTest& plugin = GetParam();
  auto host = startPlugin(plugin);
  auto reference = startPlugin(plugin);
  ASSERT_TRUE(host->isOpen() && reference->isOpen());
  host->setParameter(plugin.releaseSlot, 1e20f);
  host->setParameter(plugin.volumeSlot, 1e30f);
  reference->setParameter(plugin.releaseSlot, 1.0f);
  reference->setParameter(plugin.volumeSlot, 1.0f);
  const std::vector<MidiMessage> note = {{0, 0x90, static_cast<uint8_t>(plugin.voiceNotes[0]), 100}};
  const Recording got = render(*host, 5, kBlock, note);
  EXPECT_TRUE(got.allFinite());
  EXPECT_TRUE(got.anySound());
  EXPECT_TRUE(got.sameBits(render(*reference, 5, kBlock, note)));
}

TEST_P(BadValueTest, ASampleRateThatCannotBeKeepsTheLastUsableOne) {
  const PluginUnderTest& plugin = GetParam();
  auto reference = startPlugin(plugin);
  auto host = startPlugin(plugin);
  ASSERT_TRUE(reference->isOpen() && host->isOpen());
  // Below 8 kHz the voices' filters grow without bound on ordinary
  // settings (to 1e37 at 4 kHz): such a rate is refused like zero.
  for (float rate : {0.0f, -48000.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                     -std::numeric_limits<float>::infinity(), 1.0f, 1000.0f, 4000.0f, 5999.0f, 7999.5f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    host->dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    const Recording got = render(*host, 8, kBlock, everyVoice(plugin, 3));
    const Recording want = render(*reference, 8, kBlock, everyVoice(plugin, 3));
    EXPECT_TRUE(got.allFinite());
    EXPECT_TRUE(got.sameBits(want));
  }
}

// A process call that renders nothing must not move the voices on either:
// afterwards the plug-in sounds exactly like one that never had the call.
TEST_P(BadValueTest, NegativeFrameCountsAndMissingBuffersRenderNothing) {
  const PluginUnderTest& plugin = GetParam();
  auto reference = startPlugin(plugin);
  auto host = startPlugin(plugin);
  ASSERT_TRUE(reference->isOpen() && host->isOpen());
  reference->sendMidi(everyVoice(plugin, 0));
  host->sendMidi(everyVoice(plugin, 0));

  const float sentinel = 12345.0f;
  std::vector<float> left(kBlock, sentinel), right(kBlock, sentinel);
  float* both[2] = {left.data(), right.data()};
  float* onlyLeft[2] = {left.data(), nullptr};
  float* onlyRight[2] = {nullptr, right.data()};
  float* none[2] = {nullptr, nullptr};
  struct Call {
    const char* what;
    float** outputs;
    VstInt32 frames;
  };
  const Call calls[] = {{"-1 frames", both, -1},
                        {"-256 frames", both, -kBlock},
                        {"most negative", both, INT32_MIN},
                        {"0 frames", both, 0},
                        {"second buffer null", onlyLeft, kBlock},
                        {"first buffer null", onlyRight, kBlock},
                        {"both buffers null", none, kBlock},
                        {"no buffer list", nullptr, kBlock}};
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    host->processReplacing(nullptr, call.outputs, call.frames);
    for (int i = 0; i < kBlock; ++i) {
      ASSERT_EQ(left[static_cast<size_t>(i)], sentinel);
      ASSERT_EQ(right[static_cast<size_t>(i)], sentinel);
    }
  }
  EXPECT_TRUE(render(*host, 6, kBlock).sameBits(render(*reference, 6, kBlock)));
}

TEST_P(BadValueTest, EventsOutsideTheBlockAndStrayStatusBytes) {
  const PluginUnderTest& plugin = GetParam();
  const uint8_t note = static_cast<uint8_t>(plugin.voiceNotes[0]);
  auto atZero = startPlugin(plugin);
  ASSERT_TRUE(atZero->isOpen());
  const Recording want = render(*atZero, 3, kBlock, {{0, 0x90, note, 100}});
  ASSERT_EQ(want.firstSoundFrame(kBlock), 0);

  // A negative offset starts the note at frame 0, as if it had said 0.
  for (VstInt32 delta : {-1, -kBlock, INT32_MIN}) {
    auto host = startPlugin(plugin);
    EXPECT_TRUE(render(*host, 3, kBlock, {{delta, 0x90, note, 100}}).sameBits(want)) << "delta " << delta;
  }

  // An offset past the block carries the start into a later block.
  {
    auto host = startPlugin(plugin);
    const Recording late = render(*host, 4, kBlock, {{3 * kBlock + 10, 0x90, note, 100}});
    EXPECT_EQ(late.firstSoundFrame(kBlock), 3 * kBlock + 10);
  }

  // A running-status event (data bytes where the status belongs), note-on
  // data with a bare status nibble elsewhere, and an offset at the far end
  // of the integer range start nothing now.
  {
    auto host = startPlugin(plugin);
    const Recording silent = render(*host, 2, kBlock,
                                    {{0, note, 100, 0},
                                     {5, 0x40, note, 100},
                                     {7, 0x80, note, 100},
                                     {9, 0xA0, note, 100},
                                     {11, 0x90, note, 0},
                                     {INT32_MAX, 0x90, note, 100}});
    EXPECT_FALSE(silent.anySound());
  }
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, BadValueTest, testing::ValuesIn(allPlugins()), pluginName);

}  // namespace
}  // namespace robust
