// Recirculating filters decay into denormal numbers, which are slow on x86;
// they flush every value whose exponent bits are all zero (zero or denormal)
// to +0, so a decaying tail ends in exact zeros.
#pragma once

#include <bit>
#include <cstdint>

inline float flushToZero(float value) {
  return (std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0 ? 0.0f : value;
}
