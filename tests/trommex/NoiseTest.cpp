// The noise source: its first values, its range, and one generator per
// engine.
#include <gtest/gtest.h>

#include "NoiseGenerator.h"
#include "TrommexTestSupport.h"

using namespace trommex_test;

namespace {

TEST(Noise, FirstStatesAndValuesFromTheStartState) {
  NoiseGenerator noise;
  // A fresh generator always starts from this state. The three states and values below pin its
  // sequence, so a change to the step or the scaling shows here.
  EXPECT_EQ(noise.state(), 656446u);
  const struct {
    uint32_t state;
    float value;
  } expected[] = {{1129873917u, -0.47386f}, {1591421545u, -0.25894f}, {3781532491u, -1.23909f}};
  for (const auto& e : expected) {
    const float value = noise.next();
    EXPECT_EQ(noise.state(), e.state);
    EXPECT_NEAR(value, e.value, 0.000005f);
  }
}

TEST(Noise, ValuesLieInMinusTwoToZeroWithMeanMinusOne) {
  NoiseGenerator noise;
  double sum = 0.0;
  const int count = 200000;
  // The bounds are checked on every one of 200000 draws, so a single value at 0 or below -2 fails;
  // the sample mean must lie within 0.01 of -1.
  for (int i = 0; i < count; ++i) {
    const float v = noise.next();
    ASSERT_GE(v, -2.0f);
    ASSERT_LT(v, 0.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / count, -1.0, 0.01);
}

TEST(Noise, EachEngineOwnsItsGeneratorAndEveryHalfStepDrawsOnce) {
  DrumEngine first(44100.0);
  DrumEngine second(44100.0);
  EXPECT_EQ(first.noiseGenerator().state(), 656446u);
  EXPECT_EQ(second.noiseGenerator().state(), 656446u);

  // Two sounding voices for three frames: 2 voices x 3 frames x 2 half-steps.
  first.voice(0).trigger(0, 0.5f);
  first.voice(5).trigger(0, 0.5f);
  renderEngine(first, 3, 3);
  NoiseGenerator expected;
  for (int i = 0; i < 12; ++i) expected.next();
  EXPECT_EQ(first.noiseGenerator().state(), expected.state());
  // The second engine's state is unchanged, so the two engines share no generator.
  EXPECT_EQ(second.noiseGenerator().state(), 656446u);

  // Silent voices draw nothing.
  renderEngine(second, 64, 64);
  EXPECT_EQ(second.noiseGenerator().state(), 656446u);
}

}  // namespace
