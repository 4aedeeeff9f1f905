// Eight float lanes in AVX: the same operations as Sse2Lanes, twice as wide.
// Include it only in sources compiled for AVX; the engines choose those
// kernels at run time, on processors that have AVX.
#pragma once

#include <immintrin.h>

#include <cstdint>

struct AvxLanes {
  using F = __m256;
  static constexpr int kWidth = 8;

  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, F x) { _mm256_storeu_ps(p, x); }
  static F splat(float x) { return _mm256_set1_ps(x); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F bitAnd(F a, F b) { return _mm256_and_ps(a, b); }
  static F bitOr(F a, F b) { return _mm256_or_ps(a, b); }
  static F absolute(F x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
  /// Lane 0.
  static float first(F x) { return _mm_cvtss_f32(_mm256_castps256_ps128(x)); }
  /// A blend on the mask's sign bits (the masks are all ones or all zeros).
  /// Written as asm: GCC would turn the intrinsic into a compare, which AVX
  /// (without AVX2) has for floats only, and split it lane by lane.
  static F select(F mask, F yes, F no) {
    F picked;
    __asm__("vblendvps %3, %2, %1, %0" : "=x"(picked) : "x"(no), "x"(yes), "x"(mask));
    return picked;
  }

  /// trunc(x) exactly (rounding toward zero, large values, infinities, NaN
  /// and the sign of zero as std::trunc).
  static F truncateForCrush(F x) { return _mm256_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }

  static void noise(const uint32_t* const* p, int32_t i, F& first, F& second) {
    auto pair = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[k] + 2 * i)); };
    const __m128i lo0 = _mm_unpacklo_epi32(pair(0), pair(1));  // a0 a1 b0 b1
    const __m128i hi0 = _mm_unpacklo_epi32(pair(2), pair(3));  // a2 a3 b2 b3
    const __m128i lo1 = _mm_unpacklo_epi32(pair(4), pair(5));
    const __m128i hi1 = _mm_unpacklo_epi32(pair(6), pair(7));
    const __m256i a =
        _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(lo0, hi0)), _mm_unpacklo_epi64(lo1, hi1), 1);
    const __m256i b =
        _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_unpackhi_epi64(lo0, hi0)), _mm_unpackhi_epi64(lo1, hi1), 1);
    first = valuesOf(a);
    second = valuesOf(b);
  }

  static void noiseOfOne(const uint32_t* p, int32_t i, F& first, F& second) {
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * i));
    const __m128 values = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(pair), _mm_set1_ps(0x1p-31f)), _mm_set1_ps(1.0f));
    const __m128 a = _mm_shuffle_ps(values, values, 0x00);
    const __m128 b = _mm_shuffle_ps(values, values, 0x55);
    first = _mm256_insertf128_ps(_mm256_castps128_ps256(a), a, 1);
    second = _mm256_insertf128_ps(_mm256_castps128_ps256(b), b, 1);
  }

  static F valuesOf(__m256i states) {
    return _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(states), _mm256_set1_ps(0x1p-31f)), _mm256_set1_ps(1.0f));
  }
};
