/*
 * Carries a choke fade across blocks: begin records the start frame and length, and each apply
 * scales frames by a falling ramp. A start frame beyond the block is moved into the next one, and
 * apply reports when the ramp has ended.
 */
#include "ChokeFade.h"

#include <algorithm>
#include <cmath>

int32_t ChokeFade::lengthAt(double sampleRate) {
  const double frames = std::round(sampleRate * kSeconds);
  return frames >= 1.0 ? static_cast<int32_t>(std::min(frames, 1e6)) : 1;
}

void ChokeFade::begin(int32_t frame, int32_t frames) {
  if (fading) return;
  fading = true;
  at = std::max(frame, 0);
  done = 0;
  length = std::max(frames, 1);
}

bool ChokeFade::apply(float* const* buffers, int count, int32_t n) {
  if (!fading || n <= 0) return false;
  const int32_t from = std::min(at, n);
  for (int b = 0; b < count; ++b) {
    float* const buffer = buffers[b];
    if (!buffer) continue;
    for (int32_t i = from; i < n; ++i) {
      const int32_t k = done + (i - from);
      // Gain (L - 1 - k) / L: with L = 4, the frames get 0.75, 0.5, 0.25, then 0.
      const float gain = k < length ? static_cast<float>(length - 1 - k) / static_cast<float>(length) : 0.0f;
      buffer[i] *= gain;
    }
  }
  if (at >= n) {
    at -= n;
    return false;
  }
  done = std::min(length, done + (n - from));
  at = 0;
  if (done < length) return false;
  fading = false;
  return true;
}
