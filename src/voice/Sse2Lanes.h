// Four float lanes in SSE2, which every target has: the operations the lane
// kernels are written in. Each is one IEEE single-precision operation per
// lane, exactly the scalar operation.
#pragma once

#include <emmintrin.h>

#include <cstdint>

struct Sse2Lanes {
  using F = __m128;
  static constexpr int kWidth = 4;

  static F load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, F x) { _mm_storeu_ps(p, x); }
  static F splat(float x) { return _mm_set1_ps(x); }
  /// Lanes a, b, c, d (lane 0 first).
  static F set(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F bitAnd(F a, F b) { return _mm_and_ps(a, b); }
  static F bitOr(F a, F b) { return _mm_or_ps(a, b); }
  /// |x|, as std::fabs.
  static F absolute(F x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
  static F select(F mask, F yes, F no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }
  /// Lane 0.
  static float first(F x) { return _mm_cvtss_f32(x); }

  /// +0 in every lane whose exponent bits are all zero (zero or subnormal),
  /// as flushToZero.
  static F flushToZero(F x) {
    const __m128i exponent = _mm_and_si128(_mm_castps_si128(x), _mm_set1_epi32(0x7F800000));
    return _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(exponent, _mm_setzero_si128())), x);
  }

  /// Turns four rows of four lanes into four columns (r0 gets lane 0 of each).
  static void transpose(F& r0, F& r1, F& r2, F& r3) { _MM_TRANSPOSE4_PS(r0, r1, r2, r3); }

  /// trunc(x) for the crusher (see LaneKernel's crush): the integer
  /// conversion, except where it answers 0x80000000 (a magnitude of 2^31 or
  /// more, infinity, NaN), which keep x. A zero result may lose the sign.
  static F truncateForCrush(F x) {
    const __m128i whole = _mm_cvttps_epi32(x);
    const F outside = _mm_castsi128_ps(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN)));
    return select(outside, x, _mm_cvtepi32_ps(whole));
  }

  /// Noise values of frame i for the lanes reading p[0..3]: the states at
  /// p[k][2i] (first half-step) and p[k][2i + 1] (second).
  static void noise(const uint32_t* const* p, int32_t i, F& first, F& second) {
    const __m128i l0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[0] + 2 * i));
    const __m128i l1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[1] + 2 * i));
    const __m128i l2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2] + 2 * i));
    const __m128i l3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[3] + 2 * i));
    const __m128i lo = _mm_unpacklo_epi32(l0, l1);  // a0 a1 b0 b1
    const __m128i hi = _mm_unpacklo_epi32(l2, l3);  // a2 a3 b2 b3
    first = valuesOf(_mm_unpacklo_epi64(lo, hi));
    second = valuesOf(_mm_unpackhi_epi64(lo, hi));
  }

  /// Noise values of frame i for the lane reading p, in every lane.
  static void noiseOfOne(const uint32_t* p, int32_t i, F& first, F& second) {
    const F pair = valuesOf(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * i)));
    first = _mm_shuffle_ps(pair, pair, 0x00);
    second = _mm_shuffle_ps(pair, pair, 0x55);
  }

  /// The noise value of each state: the state as a signed integer, divided
  /// by 2^32 (the modulus as a float), times 2, minus 1; both scalings are
  /// exact powers of two, so they are one multiplication by 2^-31.
  static F valuesOf(__m128i states) {
    return _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(states), _mm_set1_ps(0x1p-31f)), _mm_set1_ps(1.0f));
  }
};
