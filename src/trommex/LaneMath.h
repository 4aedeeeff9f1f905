// Float arithmetic on four lanes at once (SSE2, which every target has), for
// the engines that render their voices side by side. Every function gives in
// each lane exactly the float the plain scalar expression gives: one IEEE
// single-precision operation per scalar operation, in the same order, never
// fused or reassociated.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace lanes {

using Lane4 = __m128;

inline Lane4 splat(float value) {
  return _mm_set1_ps(value);
}

/// |x|: clears the sign bit, as std::fabs does.
inline Lane4 absolute(Lane4 x) {
  return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

/// Lane k of `yes` where mask lane k is all ones, else lane k of `no`.
inline Lane4 select(Lane4 mask, Lane4 yes, Lane4 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

/// s + amount * (trunc(16 s) / 16 - s): the 1/16-step crusher.
///  - trunc: converted to an integer and back. A magnitude of 2^31 or more,
///    infinity or NaN converts to the one value 0x80000000; those lanes keep
///    16 s itself, which is what trunc gives them (2^23 and above are
///    integers already).
///  - trunc gives -0 where this gives +0 (16 s in (-1, 0], s not +0), but
///    both make the same difference with s: -0 - s and +0 - s are both -s
///    for s != 0, and +0 for s = -0.
///  - Dividing an integer-valued float by 16 is exact: a multiplication by
///    1/16.
inline Lane4 crush(Lane4 s, Lane4 amount) {
  const Lane4 scaled = _mm_mul_ps(_mm_set1_ps(16.0f), s);
  const __m128i whole = _mm_cvttps_epi32(scaled);
  const Lane4 outside = _mm_castsi128_ps(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN)));
  const Lane4 truncated = select(outside, scaled, _mm_cvtepi32_ps(whole));
  const Lane4 stepped = _mm_mul_ps(truncated, _mm_set1_ps(0.0625f));
  return _mm_add_ps(s, _mm_mul_ps(amount, _mm_sub_ps(stepped, s)));
}

/// Noise values from raw generator states: the state read as a signed
/// integer, divided by 2^32 (the modulus as a float), times 2, minus 1. Both
/// scalings are exact powers of two, so they are one multiplication by 2^-31.
inline Lane4 noiseFromStates(__m128i states) {
  return _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(states), _mm_set1_ps(0x1p-31f)), _mm_set1_ps(1.0f));
}

/// All ones in lane k when `on` holds bit k.
inline Lane4 laneMask(int on) {
  return _mm_castsi128_ps(_mm_set_epi32(on & 8 ? -1 : 0, on & 4 ? -1 : 0, on & 2 ? -1 : 0, on & 1 ? -1 : 0));
}

/// Four frames of four lanes (rows = frames) turned into four lanes of four
/// frames (rows = lanes), in place.
inline void transpose(Lane4& r0, Lane4& r1, Lane4& r2, Lane4& r3) {
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
}

}  // namespace lanes
