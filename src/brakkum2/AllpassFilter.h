// Schroeder allpass with feedback 0.5, the series stage of the reverb. It
// does not own its delay line: the reverb hands each filter its share of one
// block.
#pragma once

#include <cstdint>

#include "FlushToZero.h"
#include "ReverbTuning.h"

class AllpassFilter {
 public:
  /// Hands the filter its delay line of `length` samples.
  void setBuffer(float* line, int32_t length) {
    delayLine = line;
    this->length = length;
    position = 0;
  }
  /// Zeroes the delay line and the position.
  void clear() {
    for (int32_t i = 0; i < length; ++i) delayLine[i] = 0.0f;
    position = 0;
  }

  float process(float x) {
    const float b = flushToZero(delayLine[position]);
    delayLine[position] = x + b * feedback;
    if (++position >= length) position = 0;
    return b - x;
  }

 private:
  // The reverb runs its allpasses a stretch of frames at a time, on this state.
  friend class Reverb;

  float feedback = reverbtuning::kAllpassFeedback;
  float* delayLine = nullptr;
  int32_t length = 0;
  int32_t position = 0;
};
