// The reverb on its own: impulse response, in-place and strided processing,
// and the flush of denormal values in its filters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AllpassFilter.h"
#include "CombFilter.h"
#include "Reverb.h"
#include "ReverbTuning.h"

namespace {

// The engine's tuning constants only take effect through updateSettings, after which the tests
// read the derived gains.
std::unique_ptr<Reverb> engineReverb() {
  auto reverb = std::make_unique<Reverb>();
  reverb->setSettings({reverbtuning::kRoomSize, reverbtuning::kDamping, reverbtuning::kWetLevel,
                       reverbtuning::kDryLevel, reverbtuning::kWidth});
  reverb->updateSettings();
  return reverb;
}

TEST(Reverb, SettingsGiveTheWetGains) {
  auto reverb = engineReverb();
  EXPECT_FLOAT_EQ(reverb->getWetSame(), 0.765f);
  EXPECT_FLOAT_EQ(reverb->getWetCross(), 0.135f);
  EXPECT_EQ(reverb->getInputGain(), 0.015f);
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(reverb->comb(side, i).getFeedback(), 0.868f);
      EXPECT_EQ(reverb->comb(side, i).getDamping(), 0.32f);
    }
}

// Only the first input gets the impulse. On the first side: 0.015 input gain times 0.765 gives
// 0.011475. Each allpass first returns -in, and four sign flips cancel out. The second side's
// shortest comb is 1139 samples long, so at 1116 only the cross term, 0.015 * 0.135 = 0.002025,
// reaches the second output.
TEST(Reverb, ImpulseReachesTheOutputsAfterTheShortestComb) {
  auto reverb = engineReverb();
  const int n = 1200;
  std::vector<float> in0(n, 0.0f), in1(n, 0.0f), out0(n, 9.0f), out1(n, 9.0f);
  in0[0] = 1.0f;
  reverb->processBlock(in0.data(), in1.data(), out0.data(), out1.data(), n, 1);
  for (int i = 0; i < 1116; ++i) {
    ASSERT_EQ(out0[static_cast<size_t>(i)], 0.0f) << i;
    ASSERT_EQ(out1[static_cast<size_t>(i)], 0.0f) << i;
  }
  // The first-side comb's echo, its sign unchanged by the four allpasses.
  EXPECT_FLOAT_EQ(out0[1116], 0.011475f);
  EXPECT_FLOAT_EQ(out1[1116], 0.002025f);
}

TEST(Reverb, InPlaceAndStridedProcessingAgree) {
  // Three reverbs with the same settings each get the same input: once in separate buffers, once
  // in place, and once interleaved with a stride of 2.
  auto separate = engineReverb();
  auto inPlace = engineReverb();
  auto strided = engineReverb();
  const int n = 3000;
  std::vector<float> in0(n), in1(n);
  for (int i = 0; i < n; ++i) {
    // The first input gets a 500-sample sine burst followed by silence; the second gets a 0.5
    // impulse every 97 samples.
    in0[static_cast<size_t>(i)] = std::sin(0.01f * static_cast<float>(i)) * (i < 500 ? 1.0f : 0.0f);
    in1[static_cast<size_t>(i)] = i % 97 == 0 ? 0.5f : 0.0f;
  }
  std::vector<float> out0(n), out1(n);
  separate->processBlock(in0.data(), in1.data(), out0.data(), out1.data(), n, 1);

  std::vector<float> buf0 = in0, buf1 = in1;
  inPlace->processBlock(buf0.data(), buf1.data(), buf0.data(), buf1.data(), n, 1);

  // Interleaved: left and right share one buffer, two samples per frame.
  std::vector<float> interleaved(2 * static_cast<size_t>(n));
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    interleaved[2 * i] = in0[i];
    interleaved[2 * i + 1] = in1[i];
  }
  strided->processBlock(&interleaved[0], &interleaved[1], &interleaved[0], &interleaved[1], n, 2);

  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    ASSERT_EQ(buf0[i], out0[i]) << i;
    ASSERT_EQ(buf1[i], out1[i]) << i;
    ASSERT_EQ(interleaved[2 * i], out0[i]) << i;
    ASSERT_EQ(interleaved[2 * i + 1], out1[i]) << i;
  }
}

TEST(Reverb, FiltersFlushValuesWithoutExponentToZero) {
  // denorm_min times 1000 is still subnormal, which the ASSERT confirms.
  const float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
  ASSERT_EQ(std::fpclassify(denormal), FP_SUBNORMAL);
  struct Case {
    float stored;
    float read;  // what the filter reads back out of its line
  };
  // Positive and negative subnormals and -0.0 must read back as the bits of +0.0, while FLT_MIN,
  // the smallest normal float, passes through unchanged.
  for (const Case& c : {Case{denormal, 0.0f}, Case{-denormal, 0.0f}, Case{-0.0f, 0.0f},
                        Case{std::numeric_limits<float>::min(), std::numeric_limits<float>::min()}}) {
    float combLine[3] = {c.stored, 0.0f, 0.0f};
    CombFilter comb;
    comb.setBuffer(combLine, 3);
    comb.setFeedback(0.5f);
    // With zero damping and zero input, the comb's output is the stored sample read back, flushed
    // or not.
    comb.setDamping(0.0f);
    const float o = comb.process(0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(o), std::bit_cast<uint32_t>(c.read)) << c.stored;

    float allpassLine[2] = {c.stored, 0.0f};
    AllpassFilter allpass;
    allpass.setBuffer(allpassLine, 2);
    const float b = allpass.process(0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(b), std::bit_cast<uint32_t>(c.read)) << c.stored;
  }
}

TEST(Reverb, ATailEndsInExactZeros) {
  auto reverb = engineReverb();
  const int n = 4410;
  std::vector<float> in0(n, 0.0f), in1(n, 0.0f), out0(n), out1(n);
  in0[0] = 1.0f;
  reverb->processBlock(in0.data(), in1.data(), out0.data(), out1.data(), n, 1);
  in0[0] = 0.0f;
  // Starting at 1.0 makes the first check at block 10 compare against the impulse itself.
  float previousPeak = 1.0f;
  bool silent = false;
  // The loop stops at the first block whose outputs are all exact zeros, with a cap of 2000 blocks
  // of 4410 samples each.
  for (int block = 1; block < 2000 && !silent; ++block) {
    reverb->processBlock(in0.data(), in1.data(), out0.data(), out1.data(), n, 1);
    float peak = 0.0f;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) peak = std::max({peak, std::fabs(out0[i]), std::fabs(out1[i])});
    if (block % 10 == 0) {
      EXPECT_LT(peak, previousPeak) << "block " << block;
      previousPeak = peak;
    }
    silent = peak == 0.0f;
  }
  EXPECT_TRUE(silent);
}

}  // namespace
