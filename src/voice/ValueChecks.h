// The checks both instruments make on what a host hands them before it
// reaches an engine: sample rates and the values in a chunk.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

class ValueChecks {
 public:
  /// False for a rate the engines cannot divide by: zero, negative, NaN or
  /// infinite.
  static bool isUsableRate(double rate) { return rate > 0.0 && std::isfinite(rate); }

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
