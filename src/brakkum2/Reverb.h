// Brakkum2's stereo reverb, the Freeverb arrangement of Schroeder-Moorer
// filters: per side eight damped combs in parallel, then four allpasses in
// series, fed the mono sum of both inputs. All delay lines live inside the
// object, so it never allocates after construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "AllpassFilter.h"
#include "CombFilter.h"
#include "ReverbTuning.h"

class Reverb {
 public:
  /// Sets the delay lengths, zeroes every line and state.
  Reverb();
  Reverb(const Reverb&) = delete;
  Reverb& operator=(const Reverb&) = delete;

  struct Settings {
    float roomSize;  // comb feedback, 0 to 1
    float damping;   // comb low-pass coefficient, 0 to 1
    float wetLevel;  // wet gain before the width split
    float dryLevel;  // gain of the input in the output
    float width;     // stereo width, 0 (mono) to 1
  };

  /// Stores the settings; they act once updateSettings has run.
  void setSettings(const Settings& settings);

  /// Recomputes the wet gains and copies feedback and damping into the combs.
  void updateSettings();

  /// Processes n frames; every pointer advances by `stride` samples per
  /// frame. Each frame reads both inputs before it writes, so the inputs may
  /// be the outputs.
  void processBlock(const float* in0, const float* in1, float* out0, float* out1, int32_t n, int32_t stride);

  /// Zeroes every comb and allpass delay line.
  void clearBuffers();

  /// True once NaN, infinity or a value of 2^64 or more (which the sum of
  /// the combs may carry over the float range) has got into a delay line or
  /// a low-pass state, from where it would never leave.
  bool holdsRunawayValues() const;

  float getInputGain() const { return inputGain; }
  float getWetSame() const { return wetSame; }
  float getWetCross() const { return wetCross; }
  const CombFilter& comb(int side, int i) const { return combs[static_cast<size_t>(side)][static_cast<size_t>(i)]; }

 private:
  float inputGain = reverbtuning::kInputGain;
  float roomSize = 0.0f;
  float damping = 0.0f;
  float wetLevel = 0.0f;
  float dryLevel = 0.0f;
  float width = 0.0f;
  float wetSame = 0.0f;   // a side's own reverb signal
  float wetCross = 0.0f;  // the other side's
  std::array<std::array<CombFilter, reverbtuning::kNumCombs>, 2> combs;
  std::array<std::array<AllpassFilter, reverbtuning::kNumAllpasses>, 2> allpasses;
  std::array<float, reverbtuning::kTotalDelayLength> delayMemory{};
};
