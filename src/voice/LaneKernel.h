// The drum voice of both instruments, several voices side by side: lane k of
// every vector is one voice, and each lane computes exactly what the voice's
// own scalar render computes, operation for operation (no fused or regrouped
// arithmetic), so every value has the same bits.
//
// Lanes is the vector type (Sse2Lanes, NeonLanes, PairLanes, AvxLanes); Voice
// says where the
// instruments differ:
//   kHearsOscY       the tone term takes oscY (else oscX)
//   kShapeKeepsSign  the first half-step adds t|t| (else t^2)
//   kCrushesInput    the crusher works on the filter input (else its output)
//   kTermsPerHalfStep  each half-step's gain0 v and gain1 v are terms of
//                    their own (Trommex); else a frame gives gain0 (vA + vB)
//                    and gain1 (vA + vB), each as two products summed, and
//                    send times each (Brakkum2)
//
// A source includes this for one Lanes type and compiles it for that
// instruction set; everything here is a template of that type, so builds for
// different instruction sets never share a function.
#pragma once

#include <cstdint>

#include "LaneJob.h"

template <class Lanes, class Voice>
struct LaneKernel {
  using F = typename Lanes::F;
  static constexpr int kWidth = Lanes::kWidth;

  struct State {
    F oscX, oscY, lowOut, highOut, bandOut, noiseEnv, toneEnv, modEnv;
  };
  struct Constants {
    F pitchStep, dm, dt, dn, f, q, toneVol, noiseVol, crush, outVol, gain0, gain1, send;
    F tapLow, tapHigh, tapBand, tapNotch;
  };

  /// One step of the noise sequence (NoiseStream::step, kept here so each
  /// instruction set has its own copy).
  static uint32_t nextState(uint32_t& before, uint32_t& last) {
    constexpr uint32_t a = 1588635695u;
    uint32_t early = a * a * before + 5u * a * (before >> 1);
    __asm__("" : "+r"(early));
    const uint32_t next = early + 5u * (last >> 1);
    before = last;
    last = next;
    return next;
  }

  /// The noise sequence drawn ahead while the lanes run: its chain of states
  /// runs on the integer units while the lanes keep the float units busy.
  struct Ahead {
    uint32_t* out;
    uint32_t before;
    uint32_t last;
  };
  /// Draws kCount states (a fixed number, so the steps can sit between the
  /// float operations of a half-step).
  template <int kCount>
  static void drawAhead(Ahead& ahead) {
    for (int k = 0; k < kCount; ++k) *ahead.out++ = nextState(ahead.before, ahead.last);
  }
  /// Steps between the float operations of each half-step.
  static constexpr int kDrawPoints = 4;

  /// s + amount (trunc(16 s) / 16 - s). Where trunc gives -0 the conversion
  /// gives +0, but the difference with s comes out the same (-s for s != 0,
  /// +0 for s = -0); an integer-valued float divided by 16 is exact, so the
  /// division is a multiplication by 1/16.
  static F crush(F s, F amount) {
    const F scaled = Lanes::mul(Lanes::splat(16.0f), s);
    const F stepped = Lanes::mul(Lanes::truncateForCrush(scaled), Lanes::splat(0.0625f));
    return Lanes::add(s, Lanes::mul(amount, Lanes::sub(stepped, s)));
  }

  /// The crusher with an amount of +0 in every lane: +0 times a finite
  /// difference is a zero, and adding it leaves s (turning -0 into +0); where
  /// 16 s is infinite or NaN the difference is NaN and so is the result.
  /// 16 s - 16 s is +0 or NaN in exactly the same lanes.
  static F crushByZero(F s) {
    const F scaled = Lanes::mul(Lanes::splat(16.0f), s);
    return Lanes::add(s, Lanes::sub(scaled, scaled));
  }

  /// One half-step; returns y times the output level.
  template <bool kFirstHalf, bool kTwoTaps, bool kNoCrush, int kDraws>
  static F halfStep(State& s, const Constants& c, F w, F noise, Ahead& ahead) {
    // Coupled-form oscillator.
    s.oscX = Lanes::sub(s.oscX, Lanes::mul(w, s.oscY));
    s.oscY = Lanes::add(s.oscY, Lanes::mul(w, s.oscX));
    drawAhead<kDraws>(ahead);

    s.toneEnv = Lanes::mul(s.toneEnv, c.dt);
    const F o = Voice::kHearsOscY ? s.oscY : s.oscX;
    const F t = Lanes::mul(Lanes::mul(c.toneVol, o), Lanes::mul(s.toneEnv, s.toneEnv));

    s.noiseEnv = Lanes::mul(s.noiseEnv, c.dn);
    const F u = Lanes::mul(Lanes::mul(noise, c.noiseVol), Lanes::mul(s.noiseEnv, s.noiseEnv));
    drawAhead<kDraws>(ahead);

    F x;
    if constexpr (!kFirstHalf)
      x = Lanes::add(u, t);
    else if constexpr (Voice::kShapeKeepsSign)
      x = Lanes::add(u, Lanes::mul(t, Lanes::absolute(t)));
    else
      x = Lanes::add(u, Lanes::mul(t, t));
    if constexpr (Voice::kCrushesInput) x = kNoCrush ? crushByZero(x) : crush(x, c.crush);

    // State-variable filter, input scaled by q.
    s.lowOut = Lanes::add(s.lowOut, Lanes::mul(c.f, s.bandOut));
    s.highOut = Lanes::sub(Lanes::sub(Lanes::mul(c.q, x), s.lowOut), Lanes::mul(c.q, s.bandOut));
    s.bandOut = Lanes::add(s.bandOut, Lanes::mul(c.f, s.highOut));
    drawAhead<kDraws>(ahead);

    F y;
    if constexpr (kTwoTaps) {
      // Every lane listens to the low- or the high-pass output.
      y = Lanes::select(c.tapHigh, s.highOut, s.lowOut);
    } else {
      const F notchOut = Lanes::add(s.highOut, s.lowOut);
      y = Lanes::bitOr(Lanes::bitOr(Lanes::bitAnd(c.tapLow, s.lowOut), Lanes::bitAnd(c.tapHigh, s.highOut)),
                       Lanes::bitOr(Lanes::bitAnd(c.tapBand, s.bandOut), Lanes::bitAnd(c.tapNotch, notchOut)));
    }
    if constexpr (!Voice::kCrushesInput) y = kNoCrush ? crushByZero(y) : crush(y, c.crush);
    drawAhead<kDraws>(ahead);
    return Lanes::mul(y, c.outVol);
  }

  /// Adds frame i's terms of the voice in lane 0 into job.direct, in the
  /// order the outputs would sum them.
  static void addDirect(const LaneJob& job, int32_t i, F vA, F vB, float gain0, float gain1, float send) {
    const float a = Lanes::first(vA);
    const float b = Lanes::first(vB);
    float* const* out = job.direct;
    if constexpr (Voice::kTermsPerHalfStep) {
      float sum0 = out[0][i];
      sum0 += gain0 * a;
      sum0 += gain0 * b;
      out[0][i] = sum0;
      float sum1 = out[1][i];
      sum1 += gain1 * a;
      sum1 += gain1 * b;
      out[1][i] = sum1;
    } else {
      const float first = gain0 * a + gain0 * b;
      const float second = gain1 * a + gain1 * b;
      out[0][i] += first;
      out[1][i] += second;
      if (job.directTargets == 4) {
        out[2][i] += send * first;
        out[3][i] += send * second;
      }
    }
  }

  /// Runs the frames, drawing kDrawsPerPoint states ahead at each draw point
  /// (2 kDrawPoints per frame) and `moreDraws` more at the end of each frame,
  /// as far as the room goes. kDirect: one voice, in lane 0, adding straight
  /// into job.direct.
  template <bool kTwoTaps, bool kNoCrush, int kDrawsPerPoint, bool kOneVoice = false, bool kDirect = false>
  static void run(LaneJob& job, int lane0, int32_t moreDraws) {
    static_assert(!kDirect || kOneVoice);
    State s;
    F* state[LaneJob::kStateFields] = {&s.oscX,    &s.oscY,     &s.lowOut,  &s.highOut,
                                       &s.bandOut, &s.noiseEnv, &s.toneEnv, &s.modEnv};
    for (int k = 0; k < LaneJob::kStateFields; ++k) *state[k] = Lanes::load(&job.state[k][lane0]);
    Constants c;
    F* constant[LaneJob::kConstantFields] = {&c.pitchStep, &c.dm,       &c.dt,      &c.dn,      &c.f,       &c.q,
                                             &c.toneVol,   &c.noiseVol, &c.crush,   &c.outVol,  &c.gain0,   &c.gain1,
                                             &c.send,      &c.tapLow,   &c.tapHigh, &c.tapBand, &c.tapNotch};
    for (int k = 0; k < LaneJob::kConstantFields; ++k) *constant[k] = Lanes::load(&job.constants[k][lane0]);

    const uint32_t* const* p = job.noise + lane0;
    // With one voice in the group, every lane takes its noise (the others
    // hold no voice, and zeros stay zeros).
    const uint32_t* solo = job.noise[lane0 + (kOneVoice ? __builtin_ctz(job.rendering >> lane0) : 0)];
    const float directGain0 = job.constants[LaneJob::kGain0][0];
    const float directGain1 = job.constants[LaneJob::kGain1][0];
    const float directSend = job.constants[LaneJob::kSend][0];
    Ahead ahead{job.aheadOut, job.aheadBefore, job.aheadLast};
    int32_t aheadRoom = job.aheadRoom;
    aheadRoom -= 2 * kDrawPoints * kDrawsPerPoint * job.count;

    for (int32_t i = 0; i < job.count; ++i) {
      F noiseA, noiseB;
      if constexpr (kOneVoice)
        Lanes::noiseOfOne(solo, i, noiseA, noiseB);
      else
        Lanes::noise(p, i, noiseA, noiseB);
      // Pitch sweep, once per frame.
      s.modEnv = Lanes::mul(s.modEnv, c.dm);
      const F w = Lanes::add(Lanes::mul(s.modEnv, s.modEnv), c.pitchStep);
      const F vA = halfStep<true, kTwoTaps, kNoCrush, kDrawsPerPoint>(s, c, w, noiseA, ahead);
      const F vB = halfStep<false, kTwoTaps, kNoCrush, kDrawsPerPoint>(s, c, w, noiseB, ahead);
      float(&row)[LaneJob::kTerms][LaneJob::kLanes] = job.terms[i];
      if constexpr (kDirect) {
        addDirect(job, i, vA, vB, directGain0, directGain1, directSend);
      } else if constexpr (Voice::kTermsPerHalfStep) {
        Lanes::store(&row[0][lane0], Lanes::mul(c.gain0, vA));
        Lanes::store(&row[1][lane0], Lanes::mul(c.gain0, vB));
        Lanes::store(&row[2][lane0], Lanes::mul(c.gain1, vA));
        Lanes::store(&row[3][lane0], Lanes::mul(c.gain1, vB));
      } else {
        const F first = Lanes::add(Lanes::mul(c.gain0, vA), Lanes::mul(c.gain0, vB));
        const F second = Lanes::add(Lanes::mul(c.gain1, vA), Lanes::mul(c.gain1, vB));
        Lanes::store(&row[0][lane0], first);
        Lanes::store(&row[1][lane0], second);
        Lanes::store(&row[2][lane0], Lanes::mul(c.send, first));
        Lanes::store(&row[3][lane0], Lanes::mul(c.send, second));
      }

      if (moreDraws > 0) {
        int32_t draws = moreDraws < aheadRoom ? moreDraws : aheadRoom;
        aheadRoom -= draws;
        for (; draws >= 2; draws -= 2) drawAhead<2>(ahead);
        if (draws > 0) drawAhead<1>(ahead);
      }
    }

    for (int k = 0; k < LaneJob::kStateFields; ++k) Lanes::store(&job.state[k][lane0], *state[k]);
    job.aheadOut = ahead.out;
    job.aheadRoom = aheadRoom;
    job.aheadBefore = ahead.before;
    job.aheadLast = ahead.last;
  }

  /// The shortcuts the values of lanes lane0 .. lane0 + width - 1 allow:
  /// kTwoTaps when each listens to the low- or the high-pass output,
  /// kNoCrush when none crushes.
  enum Shortcut : int { kTwoTaps = 1, kNoCrush = 2 };
  static int shortcuts(const LaneJob& job, int lane0, int width) {
    bool twoTaps = true;
    bool noCrush = true;
    for (int k = lane0; k < lane0 + width; ++k) {
      twoTaps = twoTaps && job.constants[LaneJob::kTapBand][k] == 0.0f && job.constants[LaneJob::kTapNotch][k] == 0.0f;
      // Exactly +0: -0 times a difference gives a zero of the other sign.
      noCrush = noCrush && static_cast<uint32_t>(__builtin_bit_cast(uint32_t, job.constants[LaneJob::kCrush][k])) == 0u;
    }
    return (twoTaps ? kTwoTaps : 0) | (noCrush ? kNoCrush : 0);
  }

  /// Runs the lanes lane0 .. lane0 + kWidth - 1, with the shortcuts their
  /// values allow: two filter outputs only, or no crushing in any lane.
  static void runGroup(LaneJob& job, int lane0, int32_t drawsPerFrame) {
    const int found = shortcuts(job, lane0, kWidth);
    const bool twoTaps = (found & kTwoTaps) != 0;
    const bool noCrush = (found & kNoCrush) != 0;
    if (twoTaps && noCrush)
      runDrawing<true, true>(job, lane0, drawsPerFrame);
    else if (twoTaps)
      runDrawing<true, false>(job, lane0, drawsPerFrame);
    else if (noCrush)
      runDrawing<false, true>(job, lane0, drawsPerFrame);
    else
      runDrawing<false, false>(job, lane0, drawsPerFrame);
  }

  /// Draws whole rounds of one or two states per draw point as far as the
  /// frames want them and the room holds them, the rest at the end of each
  /// frame.
  template <bool kTwoTaps, bool kNoCrush>
  static void runDrawing(LaneJob& job, int lane0, int32_t drawsPerFrame) {
    constexpr int kPoints = 2 * kDrawPoints;
    const int32_t rounds = drawsPerFrame / kPoints;
    const unsigned voices = static_cast<unsigned>(job.rendering >> lane0) & ((1u << kWidth) - 1);
    if (job.directTargets != 0)
      run<kTwoTaps, kNoCrush, 0, true, true>(job, lane0, drawsPerFrame);
    else if (rounds == 0 && voices != 0 && (voices & (voices - 1)) == 0)
      run<kTwoTaps, kNoCrush, 0, true>(job, lane0, drawsPerFrame);
    else if (rounds >= 2 && job.aheadRoom >= 2 * kPoints * job.count)
      run<kTwoTaps, kNoCrush, 2>(job, lane0, drawsPerFrame - 2 * kPoints);
    else if (rounds >= 1 && job.aheadRoom >= kPoints * job.count)
      run<kTwoTaps, kNoCrush, 1>(job, lane0, drawsPerFrame - kPoints);
    else
      run<kTwoTaps, kNoCrush, 0>(job, lane0, drawsPerFrame);
  }

  /// Runs all eight lanes over job.count frames, one group of kWidth lanes
  /// after the other, each drawing its share of the noise ahead; then moves
  /// every lane's noise pointer past the frames run.
  static void runAll(LaneJob& job) {
    constexpr int kGroups = LaneJob::kLanes / kWidth;
    constexpr unsigned kGroupBits = (1u << kWidth) - 1;
    // Groups of no voice are left out; their share of the draws ahead goes
    // to the others.
    int running = 0;
    for (int g = 0; g < kGroups; ++g)
      running += ((static_cast<unsigned>(job.rendering) >> (g * kWidth)) & kGroupBits) != 0;
    for (int g = 0, k = 0; g < kGroups; ++g) {
      if (((static_cast<unsigned>(job.rendering) >> (g * kWidth)) & kGroupBits) == 0) continue;
      runGroup(job, g * kWidth, (job.aheadPerFrame + running - 1 - k) / running);
      ++k;
    }
    for (auto& pointer : job.noise) pointer += 2 * job.count;
  }
};
