// One plug-in format's host as the real-time test drives it: loading and
// preparing happen outside the audio path; process() is what a host's audio
// thread does for one block (hand over the block's parameter changes and
// notes, run the plug-in) and runs inside the watch's scope, so the host
// side of each driver is held to the same rule as the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MidiEventList.h"

struct ParameterChange {
  int32_t index = 0;
  float value = 0.0f;
};

class AudioPathDriver {
 public:
  virtual ~AudioPathDriver() = default;

  // Loads and starts the plug-in at `path` for blocks of up to `maxBlock`
  // frames. False with error set when it cannot.
  virtual bool load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) = 0;
  virtual int32_t parameterCount() const = 0;
  // Outside the audio path: lays out the next block's changes and notes
  // (notes sorted, at frames inside the block).
  virtual void prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) = 0;
  // The audio path: one block of `frames` frames into left and right.
  virtual void process(float* left, float* right, int32_t frames) = 0;
};
