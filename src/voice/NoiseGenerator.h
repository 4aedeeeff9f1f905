// Park-Miller style noise: one 32-bit state, a fixed multiplier and
// remainder, output in [-2, 0) (mean -1, not 0: the offset is part of the
// instrument's sound). Each engine owns one, so instances on different
// threads never share a state.
#pragma once

#include <cstdint>

class NoiseGenerator {
 public:
  static constexpr uint32_t kStartSeed = 656446;
  static constexpr uint32_t kMultiplier = 1588635695u;  // a
  static constexpr uint32_t kRemainder = 1117695901u;   // r; 2a + r = m
  static constexpr uint32_t kModulus = 4294967291u;     // m = 2^32 - 5
  static_assert(2u * kMultiplier + kRemainder == kModulus);

  /// Advances the state and returns the next value, in [-2, 0).
  float next() {
    seed = kMultiplier * (seed % 2u) - kRemainder * (seed / 2u);
    return valueOf(seed);
  }

  uint32_t state() const { return seed; }
  /// Moves the generator to a state reached elsewhere (the engines draw
  /// whole blocks ahead through NoiseStream, which follows this sequence).
  void setState(uint32_t state) { seed = state; }

  /// The state after `state`: a(s mod 2) - r(s div 2) modulo 2^32, which
  /// equals a s + 5 (s div 2) since 2a + r = 2^32 - 5.
  static constexpr uint32_t advance(uint32_t state) { return kMultiplier * state + 5u * (state >> 1); }
  /// The value a state stands for.
  static float valueOf(uint32_t state) {
    return static_cast<float>(static_cast<int32_t>(state)) / static_cast<float>(kModulus) * 2.0f - 1.0f;
  }

 private:
  uint32_t seed = kStartSeed;
};
