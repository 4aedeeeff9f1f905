#include "Drum2Voice.h"

#include <cmath>

#include "Drum2Slots.h"
#include "RelaxedAccess.h"

using namespace brakkum2;

Drum2Voice::Drum2Voice(float* params, const double& sampleRate, NoiseGenerator& noise)
    : OneShotVoice(sampleRate, noise), params(params) {}

void Drum2Voice::attachParameters(float* column) {
  storeRelaxed(params, column);
}

const float* Drum2Voice::getParameters() const {
  return loadRelaxed(params);
}

// The program pointer and the value are each read afresh: a program change
// or a host edit reaches the very next read.
float Drum2Voice::param(int slot) const {
  return loadRelaxed(loadRelaxed(params)[slot]);
}

void Drum2Voice::selectFilter() {
  // trunc(v): (-1, 1) is low-pass, [1, 2) high-pass.
  chooseFilter(kSlots[kFilterMode], param(kFilterMode));
}

void Drum2Voice::trigger(int32_t delay, float velocity) {
  // Values far out of range may have driven the filter to NaN, infinity or
  // near it, which it would otherwise carry into every later note.
  if (filterRanAway()) clearFilter();
  start(delay, velocity, param(kPitch));
  const float depth = param(kModDepth);
  const float depthTerm = depth * depth - 1.0f;
  modEnv = 1.0f - depthTerm * depthTerm;
}

float Drum2Voice::halfStep(float w, const BlockConstants& c, bool first) {
  // Coupled-form oscillator; oscX is the one heard.
  oscillate(w);

  toneEnv = toneEnv * c.dt;
  const float t = param(kToneVolume) * oscX * (toneEnv * toneEnv);

  noiseEnv = noiseEnv * c.dn;
  const float u = noise.next() * param(kNoiseVolume) * (noiseEnv * noiseEnv);

  // The first half-step shapes the tone as t|t|, the second adds it plain.
  filter(first ? u + t * std::fabs(t) : u + t, c.f, c.q);

  const float y = filterTap.load(std::memory_order_relaxed) == kHighPass ? highOut : lowOut;
  const float crushed = crush(y, param(kCrush));
  return crushed * param(kVolume);
}

Drum2Voice::BlockConstants Drum2Voice::blockConstants() const {
  return makeBlockConstants(param(kModRate), param(kToneDecay), param(kNoiseDecay), param(kCutoff), param(kResonance));
}

void Drum2Voice::render(int32_t n, float* out0, float* out1, float* send0, float* send1) {
  const int32_t first = beginBlock(n);
  if (first < 0) return;
  const BlockConstants c = blockConstants();
  for (int32_t i = first; i < n; ++i) {
    const float w = sweep(c.dm);
    const float vA = halfStep(w, c, true);
    const float vB = halfStep(w, c, false);

    const float pan = param(kPan);
    const float left = (1.0f - pan) * vA + (1.0f - pan) * vB;
    const float right = pan * vA + pan * vB;
    out0[i] += left;
    out1[i] += right;
    if (send0) {
      const float send = param(kReverbSend);
      send0[i] += send * left;
      send1[i] += send * right;
    }
  }
  endBlock();
}
