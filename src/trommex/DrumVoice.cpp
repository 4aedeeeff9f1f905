/*
 * Implements one drum voice on top of OneShotVoice, reading each parameter afresh at every use
 * with a relaxed load from the voice's column of the engine store. trigger clears a runaway filter
 * and restarts the voice; render runs two filter half-steps per frame, mixing tone and noise,
 * crushing, and adding panned output into both buffers.
 */
#include "DrumVoice.h"

#include <cmath>

#include "DrumSlots.h"
#include "RelaxedAccess.h"

using namespace trommex;

DrumVoice::DrumVoice(float* params, const double& sampleRate, NoiseGenerator& noise)
    : OneShotVoice(sampleRate, noise), params(params) {}

float DrumVoice::param(int slot) const {
  return loadRelaxed(params[slot]);
}

void DrumVoice::selectFilter() {
  // k = trunc(10 v + 0.1): the rule every interface shows the choice by.
  chooseFilter(kSlots[kFilter], param(kFilter));
}

void DrumVoice::trigger(int32_t delay, float velocity) {
  // Values far out of range may have driven the filter to NaN, infinity or
  // near it, which it would otherwise carry into every later note.
  if (filterRanAway() || runaway(notchOut)) {
    clearFilter();
    notchOut = 0.0f;
  }
  start(delay, velocity, param(kPitch));
  const float modAmt = param(kModAmt);
  // modEnv = 1 - (modAmt - 1)^2: 0 at Mod Amt 0, 0.75 at 0.5, 1 at 1.
  modEnv = 1.0f - (modAmt - 1.0f) * (modAmt - 1.0f);
}

float DrumVoice::filterOutput() const {
  switch (filterTap.load(std::memory_order_relaxed)) {
    case kHighPass:
      return highOut;
    case kBandPass:
      return bandOut;
    case kNotch:
      return notchOut;
    default:
      return lowOut;
  }
}

DrumVoice::BlockConstants DrumVoice::blockConstants() const {
  return makeBlockConstants(param(kModRate), param(kToneRelease), param(kNoiseRelease), param(kCut), param(kRes));
}

void DrumVoice::render(float* out0, float* out1, int32_t n) {
  const int32_t first = beginBlock(n);
  if (first < 0) return;
  const BlockConstants c = blockConstants();
  for (int32_t i = first; i < n; ++i) {
    const float w = sweep(c.dm);

    for (int half = 0; half < 2; ++half) {
      oscillate(w);

      toneEnv = toneEnv * c.dt;
      const float o = kFixedNote ? oscY : oscX;
      const float t = param(kToneVol) * o * (toneEnv * toneEnv);

      noiseEnv = noiseEnv * c.dn;
      const float u = noise.next() * param(kNoiseVol) * (noiseEnv * noiseEnv);

      float x;
      // The first half-step feeds the tone squared (its sign kept in the fixed-note build), the
      // second the tone itself; t = -0.5 gives 0.25, or -0.25 when the note is fixed.
      if (half == 0)
        x = kFixedNote ? u + t * std::fabs(t) : u + t * t;
      else
        x = u + t;
      // The fixed-note build crushes the filter's input, the per-note build its output.
      if (kFixedNote) x = crush(x, param(kCrush));

      filter(x, c.f, c.q);
      // Kept current at every step so that a Notch choice reads this half-step's value.
      notchOut = highOut + lowOut;

      float y = filterOutput();
      if (!kFixedNote) y = crush(y, param(kCrush));

      const float v = y * param(kOutVol);
      const float pan = param(kPan);
      out0[i] += pan * v;
      out1[i] += (1.0f - pan) * v;
    }
  }
  endBlock();
}
