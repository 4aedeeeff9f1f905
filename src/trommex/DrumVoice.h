// One Trommex voice: a coupled-form sine with a decaying pitch sweep, a noise
// source, a Chamberlin state-variable filter, a 1/16-step bit crusher, a
// level and a pan, run at two half-steps per output frame.
#pragma once

#include <cstdint>

#include "NoiseGenerator.h"
#include "OneShotVoice.h"
#include "TrommexConfig.h"

class DrumVoice : public OneShotVoice {
 public:
  /// params: the voice's column in the engine's store; sampleRate and noise
  /// belong to the engine.
  DrumVoice(float* params, const double& sampleRate, NoiseGenerator& noise);

  /// Points filterTap at the output the Filter slot chooses; any k outside
  /// 0..3 keeps the previous choice.
  void selectFilter();

  /// Restarts the voice at frame `delay` of the next rendered block.
  void trigger(int32_t delay, float velocity);

  /// Adds the voice into both buffers for one block of n frames.
  void render(float* out0, float* out1, int32_t n);

  BlockConstants blockConstants() const;

  /// The voice's own checks, the notch output included.
  bool stateRanAway() const { return OneShotVoice::stateRanAway() || runaway(notchOut); }
  void switchOff() {
    OneShotVoice::switchOff();
    notchOut = 0.0f;
  }

 private:
  float param(int slot) const;
  float filterOutput() const;

  // Renders all eight voices of an engine side by side, on their own state.
  friend class DrumLaneRenderer;

  // The filter's notch output of the last half-step.
  float notchOut = 0.0f;
  float* params;
};
