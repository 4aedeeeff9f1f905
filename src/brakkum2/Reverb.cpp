#include "Reverb.h"

#include <bit>

using namespace reverbtuning;

Reverb::Reverb() {
  // Carve every filter's delay line out of the one block, first side first.
  float* next = delayMemory.data();
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t spread = side * kStereoSpread;
    for (int i = 0; i < kNumCombs; ++i) {
      combs[static_cast<size_t>(side)][static_cast<size_t>(i)].setBuffer(next, kCombLengths[i] + spread);
      next += kCombLengths[i] + spread;
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      allpasses[static_cast<size_t>(side)][static_cast<size_t>(i)].setBuffer(next, kAllpassLengths[i] + spread);
      next += kAllpassLengths[i] + spread;
    }
  }
  clearBuffers();
}

void Reverb::setSettings(const Settings& settings) {
  roomSize = settings.roomSize;
  damping = settings.damping;
  wetLevel = settings.wetLevel;
  dryLevel = settings.dryLevel;
  width = settings.width;
}

void Reverb::updateSettings() {
  wetSame = (width + 1.0f) * 0.5f * wetLevel;
  wetCross = (1.0f - width) * 0.5f * wetLevel;
  inputGain = kInputGain;
  for (auto& side : combs)
    for (auto& comb : side) {
      comb.setFeedback(roomSize);
      comb.setDamping(damping);
    }
}

void Reverb::clearBuffers() {
  for (auto& side : combs)
    for (auto& comb : side) comb.clear();
  for (auto& side : allpasses)
    for (auto& allpass : side) allpass.clear();
}

bool Reverb::holdsRunawayValues() const {
  // An exponent field of 191 or more is a magnitude of 2^64 or more, NaN or
  // infinity; the test on the bits runs without branches over the block.
  constexpr uint32_t kExponent = 0x7F800000u;
  constexpr uint32_t kRunaway = (127u + 64u) << 23;
  uint32_t runaway = 0;
  for (float value : delayMemory)
    runaway |= static_cast<uint32_t>((std::bit_cast<uint32_t>(value) & kExponent) >= kRunaway);
  for (const auto& side : combs)
    for (const auto& comb : side)
      runaway |= static_cast<uint32_t>((std::bit_cast<uint32_t>(comb.getLowpassState()) & kExponent) >= kRunaway);
  return runaway != 0;
}

void Reverb::processBlock(const float* in0, const float* in1, float* out0, float* out1, int32_t n, int32_t stride) {
  for (int32_t i = 0; i < n; ++i) {
    const float input0 = *in0;
    const float input1 = *in1;
    const float x = (input0 + input1) * inputGain;

    // Accumulate the combs in parallel.
    float left = 0.0f;
    float right = 0.0f;
    for (auto& comb : combs[0]) left += comb.process(x);
    for (auto& comb : combs[1]) right += comb.process(x);

    // Then the allpasses in series.
    for (auto& allpass : allpasses[0]) left = allpass.process(left);
    for (auto& allpass : allpasses[1]) right = allpass.process(right);

    *out0 = wetSame * left + dryLevel * input0 + wetCross * right;
    *out1 = wetSame * right + wetCross * left + dryLevel * input1;

    in0 += stride;
    in1 += stride;
    out0 += stride;
    out1 += stride;
  }
}
