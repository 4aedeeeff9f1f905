// Four float lanes in NEON (AArch64): the same operations as Sse2Lanes, each
// one IEEE single-precision operation per lane, so a lane computes exactly
// the scalar operation. Nothing here fuses a multiply with an add (the
// intrinsics used have no fused form), and AArch64's NEON follows the
// rounding and subnormal settings of the scalar unit, so with the default
// settings every lane has the x86 bits.
#pragma once

#include <arm_neon.h>

#include <cstdint>

struct NeonLanes {
  using F = float32x4_t;
  static constexpr int kWidth = 4;

  static F load(const float* p) { return vld1q_f32(p); }
  static void store(float* p, F x) { vst1q_f32(p, x); }
  static F splat(float x) { return vdupq_n_f32(x); }
  /// Lanes a, b, c, d (lane 0 first).
  static F set(float a, float b, float c, float d) {
    const float values[4] = {a, b, c, d};
    return vld1q_f32(values);
  }
  static F mul(F a, F b) { return vmulq_f32(a, b); }
  static F add(F a, F b) { return vaddq_f32(a, b); }
  static F sub(F a, F b) { return vsubq_f32(a, b); }
  static F bitAnd(F a, F b) {
    return vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(a), vreinterpretq_u32_f32(b)));
  }
  static F bitOr(F a, F b) {
    return vreinterpretq_f32_u32(vorrq_u32(vreinterpretq_u32_f32(a), vreinterpretq_u32_f32(b)));
  }
  /// |x|, as std::fabs: the sign bit cleared (NaN too).
  static F absolute(F x) { return vabsq_f32(x); }
  /// Bit by bit: mask's one bits take yes, its zero bits no.
  static F select(F mask, F yes, F no) { return vbslq_f32(vreinterpretq_u32_f32(mask), yes, no); }
  /// Lane 0.
  static float first(F x) { return vgetq_lane_f32(x, 0); }

  /// trunc(x) exactly (rounding toward zero; large values, infinities, NaN
  /// and the sign of zero as std::trunc), as AvxLanes does: LaneKernel's
  /// crush gives the same bits for it as for the x86 conversion.
  static F truncateForCrush(F x) { return vrndq_f32(x); }

  /// +0 in every lane whose exponent bits are all zero (zero or subnormal),
  /// as flushToZero.
  static F flushToZero(F x) {
    const uint32x4_t exponent = vandq_u32(vreinterpretq_u32_f32(x), vdupq_n_u32(0x7F800000u));
    return vreinterpretq_f32_u32(vbicq_u32(vreinterpretq_u32_f32(x), vceqzq_u32(exponent)));
  }

  /// Turns four rows of four lanes into four columns (r0 gets lane 0 of each).
  static void transpose(F& r0, F& r1, F& r2, F& r3) {
    const float32x4_t a = vtrn1q_f32(r0, r1);  // r0[0] r1[0] r0[2] r1[2]
    const float32x4_t b = vtrn2q_f32(r0, r1);  // r0[1] r1[1] r0[3] r1[3]
    const float32x4_t c = vtrn1q_f32(r2, r3);
    const float32x4_t d = vtrn2q_f32(r2, r3);
    r0 = vreinterpretq_f32_f64(vtrn1q_f64(vreinterpretq_f64_f32(a), vreinterpretq_f64_f32(c)));
    r1 = vreinterpretq_f32_f64(vtrn1q_f64(vreinterpretq_f64_f32(b), vreinterpretq_f64_f32(d)));
    r2 = vreinterpretq_f32_f64(vtrn2q_f64(vreinterpretq_f64_f32(a), vreinterpretq_f64_f32(c)));
    r3 = vreinterpretq_f32_f64(vtrn2q_f64(vreinterpretq_f64_f32(b), vreinterpretq_f64_f32(d)));
  }

  /// Noise values of frame i for the lanes reading p[0..3]: the states at
  /// p[k][2i] (first half-step) and p[k][2i + 1] (second).
  static void noise(const uint32_t* const* p, int32_t i, F& first, F& second) {
    // Each lane's pair of states, then the first of every pair into one
    // vector and the second into the other.
    const uint32x4_t low = vcombine_u32(vld1_u32(p[0] + 2 * i), vld1_u32(p[1] + 2 * i));   // a0 b0 a1 b1
    const uint32x4_t high = vcombine_u32(vld1_u32(p[2] + 2 * i), vld1_u32(p[3] + 2 * i));  // a2 b2 a3 b3
    first = valuesOf(vuzp1q_u32(low, high));
    second = valuesOf(vuzp2q_u32(low, high));
  }

  /// Noise values of frame i for the lane reading p, in every lane.
  static void noiseOfOne(const uint32_t* p, int32_t i, F& first, F& second) {
    const float32x2_t pair = valuesOfPair(vld1_u32(p + 2 * i));
    first = vdupq_lane_f32(pair, 0);
    second = vdupq_lane_f32(pair, 1);
  }

  /// The noise value of each state: the state as a signed integer, divided
  /// by 2^32, times 2, minus 1, as one multiplication by 2^-31 (both
  /// scalings are exact powers of two) and a subtraction.
  static F valuesOf(uint32x4_t states) {
    return vsubq_f32(vmulq_f32(vcvtq_f32_s32(vreinterpretq_s32_u32(states)), vdupq_n_f32(0x1p-31f)), vdupq_n_f32(1.0f));
  }
  static float32x2_t valuesOfPair(uint32x2_t states) {
    return vsub_f32(vmul_f32(vcvt_f32_s32(vreinterpret_s32_u32(states)), vdup_n_f32(0x1p-31f)), vdup_n_f32(1.0f));
  }
};
