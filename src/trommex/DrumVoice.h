// One Trommex voice: a coupled-form sine with a decaying pitch sweep, a noise
// source, a Chamberlin state-variable filter, a 1/16-step bit crusher, a
// level and a pan, run at two half-steps per output frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "NoiseGenerator.h"
#include "TrommexConfig.h"

class DrumVoice {
 public:
  enum FilterOutput : int { kLowPass = 0, kHighPass = 1, kBandPass = 2, kNotch = 3 };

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

  /// The constants of one block, from the voice's current values.
  struct BlockConstants {
    float dm;  // pitch-sweep decay, per frame
    float dt;  // tone decay, per half-step
    float dn;  // noise decay, per half-step
    float f;   // filter frequency coefficient
    float q;   // filter damping and input gain
  };
  BlockConstants blockConstants() const;
  /// Opens a block of n frames: the first frame the voice renders in it, or
  /// -1 when it renders nothing (silent, or still waiting for its start).
  int32_t beginBlock(int32_t n);
  /// Closes a rendered block: later blocks render from frame 0, and a voice
  /// whose envelopes have decayed falls silent.
  void endBlock();

  bool isActive() const { return active; }
  bool isPending() const { return pending; }
  int32_t getStartDelay() const { return startDelay; }
  int getFilterTap() const { return filterTap.load(std::memory_order_relaxed); }
  float getToneEnv() const { return toneEnv; }
  float getNoiseEnv() const { return noiseEnv; }

  /// The decay factor of an envelope for a slot value v, applied once per
  /// half-step (tone, noise) or per frame (pitch sweep).
  static float decayFactor(float v, float k) { return (1.0f - k) + (1.0f - (v - 1.0f) * (v - 1.0f)) * k; }

 private:
  float param(int slot) const;
  float filterOutput() const;

  // Renders all eight voices of an engine side by side, on their own state.
  friend class DrumLaneRenderer;

  bool active = false;
  bool pending = false;
  int32_t startDelay = 0;
  float oscX = 0.0f;
  float oscY = 0.0f;
  float lowOut = 0.0f;
  float highOut = 0.0f;
  float bandOut = 0.0f;
  float notchOut = 0.0f;
  std::atomic<int> filterTap{kLowPass};
  float noiseEnv = 0.0f;
  float toneEnv = 0.0f;
  float pitchStep = 0.0f;
  float modEnv = 0.0f;
  float* params;
  const double& sampleRate;
  NoiseGenerator& noise;
};
