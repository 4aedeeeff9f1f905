// Eight float lanes as two four-lane vectors (Half: Sse2Lanes, NeonLanes):
// every operation is Half's on each half. One pass over the frames then runs
// all eight lanes, so the two halves' dependency chains (a voice's filter
// feeds itself from frame to frame) overlap instead of running one after
// the other.
#pragma once

#include <cstdint>

template <class Half>
struct PairLanes {
  struct F {
    typename Half::F lo, hi;  // lanes 0-3, lanes 4-7
  };
  static constexpr int kWidth = 8;

  static F load(const float* p) { return {Half::load(p), Half::load(p + 4)}; }
  static void store(float* p, F x) {
    Half::store(p, x.lo);
    Half::store(p + 4, x.hi);
  }
  static F splat(float x) { return {Half::splat(x), Half::splat(x)}; }
  static F mul(F a, F b) { return {Half::mul(a.lo, b.lo), Half::mul(a.hi, b.hi)}; }
  static F add(F a, F b) { return {Half::add(a.lo, b.lo), Half::add(a.hi, b.hi)}; }
  static F sub(F a, F b) { return {Half::sub(a.lo, b.lo), Half::sub(a.hi, b.hi)}; }
  static F bitAnd(F a, F b) { return {Half::bitAnd(a.lo, b.lo), Half::bitAnd(a.hi, b.hi)}; }
  static F bitOr(F a, F b) { return {Half::bitOr(a.lo, b.lo), Half::bitOr(a.hi, b.hi)}; }
  static F absolute(F x) { return {Half::absolute(x.lo), Half::absolute(x.hi)}; }
  static F select(F mask, F yes, F no) {
    return {Half::select(mask.lo, yes.lo, no.lo), Half::select(mask.hi, yes.hi, no.hi)};
  }
  static float first(F x) { return Half::first(x.lo); }
  static F truncateForCrush(F x) { return {Half::truncateForCrush(x.lo), Half::truncateForCrush(x.hi)}; }

  static void noise(const uint32_t* const* p, int32_t i, F& first, F& second) {
    Half::noise(p, i, first.lo, second.lo);
    Half::noise(p + 4, i, first.hi, second.hi);
  }
  /// With one voice only lane 0 (and the lanes of no voice) matter: the
  /// voice's noise goes to every lane of both halves.
  static void noiseOfOne(const uint32_t* p, int32_t i, F& first, F& second) {
    Half::noiseOfOne(p, i, first.lo, second.lo);
    first.hi = first.lo;
    second.hi = second.lo;
  }
};
