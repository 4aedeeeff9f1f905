// Feedback comb filter with a one-pole low-pass in its loop (the damping), the
// parallel stage of the reverb. It does not own its delay line: the reverb
// hands each filter its share of one block.
#pragma once

#include <cstdint>

#include "FlushToZero.h"

class CombFilter {
 public:
  /// Hands the filter its delay line of `length` samples.
  void setBuffer(float* line, int32_t length) {
    delayLine = line;
    this->length = length;
    position = 0;
  }
  /// feedback: share of the damped output fed back, 0 to 1.
  void setFeedback(float value) { feedback = value; }
  /// d: low-pass coefficient in the loop, 0 (none) to 1 (frozen).
  void setDamping(float d) {
    damping = d;
    damping1 = 1.0f - d;
  }
  /// Zeroes the delay line, the low-pass state and the position.
  void clear() {
    for (int32_t i = 0; i < length; ++i) delayLine[i] = 0.0f;
    lowpassState = 0.0f;
    position = 0;
  }

  /// One sample in, the sample written `length` steps ago out.
  float process(float x) {
    const float o = flushToZero(delayLine[position]);
    lowpassState = flushToZero(o * damping1 + lowpassState * damping);
    delayLine[position] = x + lowpassState * feedback;
    if (++position >= length) position = 0;
    return o;
  }

  float getLowpassState() const { return lowpassState; }
  float getFeedback() const { return feedback; }
  float getDamping() const { return damping; }

 private:
  // The reverb runs its combs side by side in vector lanes, on this state.
  friend class Reverb;

  float feedback = 0.0f;
  float lowpassState = 0.0f;
  float damping = 0.0f;   // d
  float damping1 = 1.0f;  // 1 - d
  float* delayLine = nullptr;
  int32_t length = 0;
  int32_t position = 0;
};
