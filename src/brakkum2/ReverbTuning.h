// Every constant of Brakkum2's reverb in one place. The delay lengths are
// Freeverb's, tuned for 44.1 kHz and kept in samples at any rate, so the room
// shrinks as the rate rises.
#pragma once

#include <cstdint>

namespace reverbtuning {

inline constexpr int kNumCombs = 8;
inline constexpr int kNumAllpasses = 4;
/// The second side's delay lines are this many samples longer than the first's.
inline constexpr int32_t kStereoSpread = 23;

/// Delay lengths of the first side, in samples.
inline constexpr int32_t kCombLengths[kNumCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
inline constexpr int32_t kAllpassLengths[kNumAllpasses] = {556, 441, 341, 225};

/// Gain on the mono sum of both inputs.
inline constexpr float kInputGain = 0.015f;
inline constexpr float kAllpassFeedback = 0.5f;

/// The settings the engine applies before every block; nothing else moves them.
inline constexpr float kRoomSize = 0.868f;  // comb feedback
inline constexpr float kDamping = 0.32f;    // comb low-pass coefficient
inline constexpr float kWetLevel = 0.9f;
inline constexpr float kDryLevel = 0.0f;
inline constexpr float kWidth = 0.7f;

/// Samples of delay line over both sides.
inline constexpr int32_t totalDelayLength() {
  int32_t total = 0;
  for (int32_t length : kCombLengths) total += 2 * length + kStereoSpread;
  for (int32_t length : kAllpassLengths) total += 2 * length + kStereoSpread;
  return total;
}
inline constexpr int32_t kTotalDelayLength = totalDelayLength();
static_assert(kTotalDelayLength == 25450);

}  // namespace reverbtuning
