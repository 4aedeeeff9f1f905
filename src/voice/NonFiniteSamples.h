// The last line of defence of the render paths: values far out of range
// (finite ones too, such as 1e9) can drive a voice or the reverb past what a
// float holds. The engines look for NaN and infinity in each block they
// render and, in the rare block that holds some, silence what produced them
// and replace those samples by zero, so a host never receives them.
#pragma once

#include <cstdint>

class NonFiniteSamples {
 public:
  /// True when any of the first n samples of a or b is NaN or infinite.
  static bool anyIn(const float* a, const float* b, int32_t n);
  /// Sets every NaN or infinite sample among the first n of a to zero.
  static void clear(float* a, int32_t n);
};
