// The checks both instruments make on what a host hands them before it
// reaches an engine: sample rates, parameter values and the values in a
// chunk.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

class ValueChecks {
 public:
  /// The lowest rate the engines render at: 8 kHz, the lowest rate audio
  /// is carried at (telephone lines). The voices' filters and oscillators
  /// are tuned for pitches of several kHz; below about 6 kHz settings inside
  /// 0..1 put them past half the rate, where they grow without bound (to
  /// 1e26..1e37, finite, so that the engines' runaway check never acts).
  static constexpr double kLowestRate = 8000.0;

  /// False for a rate the engines cannot render at: below kLowestRate, or
  /// NaN or infinite (zero and negative rates included).
  static bool isUsableRate(double rate) { return rate >= kLowestRate && std::isfinite(rate); }

  /// Every parameter of both instruments ranges over 0 to 1: the editors'
  /// controls, the factory programs and every documented setting lie there.
  /// A finite value beyond it (a hand-made chunk, a careless host) is held
  /// at the nearer end, so the sound stays what values in range can make
  /// (a volume of 1e30 would otherwise play at about 1e30). Values in range,
  /// -0 included, pass unchanged.
  static float clampToRange(float value) {
    if (value > 1.0f) return 1.0f;
    if (value < 0.0f) return 0.0f;
    return value;
  }

  /// False when any of `count` 32-bit floats at `data` (any alignment) is
  /// NaN or infinite: a chunk holding such a value is damaged.
  static bool allFinite(const void* data, size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < count; ++k) {
      float value;
      std::memcpy(&value, bytes + sizeof(float) * k, sizeof(value));
      if (!std::isfinite(value)) return false;
    }
    return true;
  }
};
