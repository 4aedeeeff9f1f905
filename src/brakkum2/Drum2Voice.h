// One Brakkum2 voice: a coupled-form sine with a decaying pitch sweep, a noise
// source, a Chamberlin state-variable filter (low- or high-pass), a 1/16-step
// bit crusher, a volume, a pan and a reverb send, run at two half-steps per
// output frame. Against Trommex's voice it differs in its slot order, the
// sweep depth curve 1 - (v^2 - 1)^2, the tone shaping t|t| of the first
// half-step, the pan direction (0 = first output) and the two filter modes.
#pragma once

#include <atomic>
#include <cstdint>

#include "Brakkum2Config.h"
#include "trommex/NoiseGenerator.h"

class Drum2Voice {
 public:
  enum FilterOutput : int { kLowPass = 0, kHighPass = 1 };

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
  float getModEnv() const { return modEnv; }
  float getPitchStep() const { return pitchStep; }
  const float* getParameters() const;

  /// Decay factor of an envelope for a slot value v, with k = 64 / rate:
  /// 1 - k (1 - v)^2, worked as (1 - k) + (1 - (v - 1)^2) k.
  static float decayFactor(float v, float k) { return (1.0f - k) + (1.0f - (v - 1.0f) * (v - 1.0f)) * k; }

 private:
  float param(int slot) const;
  /// One half-step of oscillator, envelopes, noise, filter and crusher;
  /// returns the half-step's output before pan.
  float halfStep(float w, float dt, float dn, float f, float q, bool first);

  // Renders the six voices of an engine side by side, on their own state.
  friend class Drum2LaneRenderer;

  bool active = false;
  bool pending = false;
  int32_t startDelay = 0;
  float oscX = 0.0f;
  float oscY = 0.0f;
  float lowOut = 0.0f;
  float highOut = 0.0f;
  float bandOut = 0.0f;
  std::atomic<int> filterTap{kLowPass};
  float noiseEnv = 0.0f;
  float toneEnv = 0.0f;
  float pitchStep = 0.0f;
  float modEnv = 0.0f;
  float* params;
  const double& sampleRate;
  NoiseGenerator& noise;
};
