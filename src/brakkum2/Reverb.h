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
  /// be the outputs. With stride 1 the reverb works a stretch of frames at a
  /// time, each filter's samples side by side in vector lanes, and skips its
  /// filters while they are silent and fed silence; every output sample has
  /// the same bits as frame by frame.
  void processBlock(const float* in0, const float* in1, float* out0, float* out1, int32_t n, int32_t stride);
  /// The same, always frame by frame: the plain form processBlock is held to.
  void processFrames(const float* in0, const float* in1, float* out0, float* out1, int32_t n, int32_t stride);

  /// True when every delay line and low-pass state is known to hold only
  /// zeros (or values the filters read as zero): fed zeros, the filters then
  /// put out +0 and stay as they are.
  bool isSilent() const { return silent; }
  /// While silent and fed zeros: moves every filter on by n frames, which is
  /// all a block of silence does to them, when their output for zero input
  /// is +0 (the settings' gains are not negative). False, having done
  /// nothing, otherwise. The move itself waits for the next block that
  /// processes sound, so a silent block costs a few tests.
  bool skipSilentBlock(int32_t n);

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
  /// Frames of one stretch (and of its buffers).
  static constexpr int32_t kStretch = 64;
  /// Frames of zero input after which the reverb looks whether its filters
  /// have gone silent.
  static constexpr int32_t kSilenceCheckFrames = 8192;

  /// Up to kStretch frames in which no filter's position wraps.
  void processStretch(const float* in0, const float* in1, float* out0, float* out1, int32_t n);
  /// Every filter moved on by n frames.
  void advancePositions(int64_t n);
  /// Counts n frames of silence the filters have yet to move on by.
  void skipFrames(int32_t n);
  /// Moves the filters on by the frames of the blocks skipped so far.
  void catchUp() {
    if (skippedFrames != 0) advancePositions(skippedFrames);
    skippedFrames = 0;
  }
  /// Whether the output for zero input into silent filters is +0 with the
  /// current gains (see skipSilentBlock).
  bool zeroInGivesZeroOut() const;
  /// Whether every line and low-pass state reads as zero.
  bool scanForSilence() const;

  std::array<float, reverbtuning::kTotalDelayLength> delayMemory{};
  bool silent = true;
  bool silenceSkippable = true;  // zeroInGivesZeroOut() for the gains in use
  int32_t quietFrames = 0;       // zero-input frames since the last look
  int64_t skippedFrames = 0;     // frames of skipped blocks not yet moved on
};
