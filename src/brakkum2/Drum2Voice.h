// One Brakkum2 voice: a coupled-form sine with a decaying pitch sweep, a noise
// source, a Chamberlin state-variable filter (low- or high-pass), a 1/16-step
// bit crusher, a volume, a pan and a reverb send, run at two half-steps per
// output frame. Against Trommex's voice it differs in its slot order, the
// sweep depth curve 1 - (v^2 - 1)^2, the tone shaping t|t| of the first
// half-step, the pan direction (0 = first output) and the two filter modes.
#pragma once

#include <cstdint>

#include "Brakkum2Config.h"
#include "NoiseGenerator.h"
#include "OneShotVoice.h"

class Drum2Voice : public OneShotVoice {
 public:
  /// params: the voice's 14 values in the current program; sampleRate and
  /// noise belong to the engine.
  Drum2Voice(float* params, const double& sampleRate, NoiseGenerator& noise);

  /// Re-points the voice at another program's column; safe while rendering.
  void attachParameters(float* params);

  /// filterTap <- low-pass when trunc(filter mode) is 0, high-pass when it is
  /// 1; any other value keeps the previous choice.
  void selectFilter();

  /// Restarts the voice at frame `delay` of the next rendered block (a
  /// negative delay starts at frame 0).
  void trigger(int32_t delay, float velocity);

  /// Adds the voice into both outputs and (unless null) both send buffers
  /// for one block of n frames.
  void render(int32_t n, float* out0, float* out1, float* send0, float* send1);

  BlockConstants blockConstants() const;

  const float* getParameters() const;

 private:
  float param(int slot) const;
  /// One half-step of oscillator, envelopes, noise, filter and crusher;
  /// returns the half-step's output before pan.
  float halfStep(float w, const BlockConstants& c, bool first);

  // Renders the six voices of an engine side by side, on their own state.
  friend class Drum2LaneRenderer;

  float* params;
};
