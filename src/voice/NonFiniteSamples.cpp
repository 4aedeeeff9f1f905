#include "NonFiniteSamples.h"

#include <bit>

namespace {

constexpr uint32_t kExponent = 0x7F800000u;

// All exponent bits set: infinity or NaN.
bool nonFinite(float x) {
  return (std::bit_cast<uint32_t>(x) & kExponent) == kExponent;
}

}  // namespace

bool NonFiniteSamples::anyIn(const float* a, const float* b, int32_t n) {
  // No early exit: the loop stays free of branches and the compiler runs it
  // in vectors, which keeps the test a small part of any block.
  uint32_t found = 0;
  for (int32_t i = 0; i < n; ++i)
    found |= static_cast<uint32_t>(nonFinite(a[i])) | static_cast<uint32_t>(nonFinite(b[i]));
  return found != 0;
}

void NonFiniteSamples::clear(float* a, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (nonFinite(a[i])) a[i] = 0.0f;
}
