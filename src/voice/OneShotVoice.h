// What the drum voices of both instruments have in common, apart from their
// formulas: the state of the oscillator, the state-variable filter and the
// three envelopes, the filter output chosen, and the bookkeeping of a note's
// start within a block. A voice (DrumVoice, Drum2Voice) derives from it and
// supplies its parameters, its note start and its half-step; LaneRenderer
// runs the state of several voices side by side.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "NoiseGenerator.h"
#include "ParameterSlot.h"

class OneShotVoice {
 public:
  /// The filter outputs a voice may listen to. Brakkum2's voice chooses
  /// between the first two only.
  enum FilterOutput : int { kLowPass = 0, kHighPass = 1, kBandPass = 2, kNotch = 3 };

  /// The constants of one block, from the voice's current values.
  struct BlockConstants {
    float dm;  // pitch-sweep decay, per frame
    float dt;  // tone decay, per half-step
    float dn;  // noise decay, per half-step
    float f;   // filter frequency coefficient
    float q;   // filter damping and input gain
  };

  /// Opens a block of n frames: the first frame the voice renders in it, or
  /// -1 when it renders nothing (silent, or still waiting for its start).
  int32_t beginBlock(int32_t n);
  /// Closes a rendered block: later blocks render from frame 0, and a voice
  /// whose envelopes have decayed falls silent.
  void endBlock();

  /// True when any part of the state (oscillator, filter, envelopes, pitch)
  /// is NaN, infinite or beyond what values in range ever produce.
  bool stateRanAway() const;
  /// Ends the note at once and clears the oscillator and the filter: what
  /// becomes of a voice whose output stopped being a number.
  void switchOff();

  bool isActive() const { return active; }
  bool isPending() const { return pending; }
  int32_t getStartDelay() const { return startDelay; }
  int getFilterTap() const { return filterTap.load(std::memory_order_relaxed); }
  float getToneEnv() const { return toneEnv; }
  float getNoiseEnv() const { return noiseEnv; }
  float getModEnv() const { return modEnv; }
  float getPitchStep() const { return pitchStep; }

  /// Decay factor of an envelope for a slot value v, applied once per
  /// half-step (tone, noise) or per frame (pitch sweep), with k = 64 / rate:
  /// 1 - k (1 - v)^2, worked as (1 - k) + (1 - (v - 1)^2) k.
  static float decayFactor(float v, float k) { return (1.0f - k) + (1.0f - (v - 1.0f) * (v - 1.0f)) * k; }

 protected:
  /// sampleRate and noise belong to the engine.
  OneShotVoice(const double& sampleRate, NoiseGenerator& noise) : sampleRate(sampleRate), noise(noise) {}
  ~OneShotVoice() = default;
  OneShotVoice(const OneShotVoice&) = delete;
  OneShotVoice& operator=(const OneShotVoice&) = delete;

  /// filterTap <- the choice `slot` selects for `value`
  /// (ParameterSlot::selectedChoice); a value that selects none keeps the
  /// previous choice.
  void chooseFilter(const ParameterSlot& slot, float value);

  // No filter state comes near this while the values are in range.
  static constexpr float kRunawayLevel = 18446744073709551616.0f;  // 2^64
  /// True when a filter state is NaN, infinite or far beyond any level
  /// values in range produce.
  static bool runaway(float state) { return !(std::fabs(state) < kRunawayLevel); }
  /// True when the low, high or band output ran away.
  bool filterRanAway() const { return runaway(lowOut) || runaway(highOut) || runaway(bandOut); }
  void clearFilter() { lowOut = highOut = bandOut = 0.0f; }

  /// What every note start does: the voice sounds from frame `delay` of the
  /// next rendered block (a negative delay starts at frame 0), the
  /// oscillator and both envelopes start from the velocity, and the pitch
  /// step comes from the Pitch value. The sweep's depth is the voice's own.
  void start(int32_t delay, float velocity, float pitch);

  /// The block constants from the values of the voice's decay, cutoff and
  /// resonance slots.
  BlockConstants makeBlockConstants(float modRate, float toneDecay, float noiseDecay, float cutoff,
                                    float resonance) const;

  /// The pitch sweep of one frame; returns the oscillator's step.
  float sweep(float dm) {
    modEnv = modEnv * dm;
    return modEnv * modEnv + pitchStep;
  }
  /// One step of the coupled-form oscillator.
  void oscillate(float w) {
    oscX = oscX - w * oscY;
    oscY = oscY + w * oscX;
  }
  /// One step of the state-variable filter, input x scaled by q.
  void filter(float x, float f, float q) {
    lowOut = lowOut + f * bandOut;
    highOut = q * x - lowOut - q * bandOut;
    bandOut = bandOut + f * highOut;
  }
  /// x moved by `amount` towards its 1/16 step.
  static float crush(float x, float amount) { return x + amount * (std::trunc(16.0f * x) / 16.0f - x); }

  // Loads and stores the voice's state in vector lanes.
  template <class, class, int>
  friend class LaneRenderer;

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
  const double& sampleRate;
  NoiseGenerator& noise;
};
