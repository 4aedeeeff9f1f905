#include "Drum2Voice.h"

#include <cmath>

#include "RelaxedAccess.h"

using namespace brakkum2;

namespace {

// No filter state comes near this while the values are in range; NaN,
// infinity or a state beyond it is the mark of values far out of range.
constexpr float kRunawayLevel = 18446744073709551616.0f;  // 2^64

bool runaway(float state) {
  return !(std::fabs(state) < kRunawayLevel);
}

}  // namespace

Drum2Voice::Drum2Voice(float* params, const double& sampleRate, NoiseGenerator& noise)
    : params(params), sampleRate(sampleRate), noise(noise) {}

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
  // trunc(v): (-1, 1) is low-pass, [1, 2) high-pass; NaN and everything
  // else keep the previous choice.
  const float mode = param(kFilterMode);
  if (mode > -1.0f && mode < 1.0f)
    filterTap.store(kLowPass, std::memory_order_relaxed);
  else if (mode >= 1.0f && mode < 2.0f)
    filterTap.store(kHighPass, std::memory_order_relaxed);
}

void Drum2Voice::trigger(int32_t delay, float velocity) {
  startDelay = delay < 0 ? 0 : delay;
  pending = true;
  active = true;
  // Values far out of range may have driven the filter to NaN, infinity or
  // near it, which it would otherwise carry into every later note.
  if (runaway(lowOut) || runaway(highOut) || runaway(bandOut)) lowOut = highOut = bandOut = 0.0f;
  oscX = 0.99f * velocity;
  oscY = 0.0f;
  toneEnv = velocity;
  noiseEnv = velocity;
  // The square is a float product; the rest is worked in double.
  const float pitch = param(kPitch);
  const float pitchSquared = pitch * pitch;
  pitchStep =
      static_cast<float>(static_cast<double>(pitchSquared) * 1000.0 / loadRelaxed(sampleRate) * 6.283185307179586);
  const float depth = param(kModDepth);
  const float depthTerm = depth * depth - 1.0f;
  modEnv = 1.0f - depthTerm * depthTerm;
}

float Drum2Voice::halfStep(float w, float dt, float dn, float f, float q, bool first) {
  // Coupled-form oscillator; oscX is the one heard.
  oscX = oscX - w * oscY;
  oscY = oscY + w * oscX;

  toneEnv = toneEnv * dt;
  const float t = param(kToneVolume) * oscX * (toneEnv * toneEnv);

  noiseEnv = noiseEnv * dn;
  const float u = noise.next() * param(kNoiseVolume) * (noiseEnv * noiseEnv);

  // The first half-step shapes the tone as t|t|, the second adds it plain.
  const float x = first ? u + t * std::fabs(t) : u + t;

  // State-variable filter, input scaled by q.
  lowOut = lowOut + f * bandOut;
  highOut = q * x - lowOut - q * bandOut;
  bandOut = bandOut + f * highOut;

  float y = filterTap.load(std::memory_order_relaxed) == kHighPass ? highOut : lowOut;
  const float crush = param(kCrush);
  y = y + crush * (std::trunc(16.0f * y) / 16.0f - y);
  return y * param(kVolume);
}

Drum2Voice::BlockConstants Drum2Voice::blockConstants() const {
  const float k = static_cast<float>(64.0 / loadRelaxed(sampleRate));
  const float cutoff = param(kCutoff);
  const float resonance = param(kResonance);
  return {decayFactor(param(kModRate), k), decayFactor(param(kToneDecay), k), decayFactor(param(kNoiseDecay), k),
          cutoff * cutoff, 1.0f - (1.0f - (resonance - 1.0f) * (resonance - 1.0f))};
}

int32_t Drum2Voice::beginBlock(int32_t n) {
  if (!active) return -1;
  if (pending && startDelay - n > 0) {
    startDelay -= n;
    return -1;
  }
  pending = false;
  return startDelay;
}

void Drum2Voice::render(int32_t n, float* out0, float* out1, float* send0, float* send1) {
  const int32_t first = beginBlock(n);
  if (first < 0) return;
  const BlockConstants c = blockConstants();
  const float dm = c.dm, dt = c.dt, dn = c.dn, f = c.f, q = c.q;

  for (int32_t i = first; i < n; ++i) {
    // Pitch sweep, once per frame.
    modEnv = modEnv * dm;
    const float w = modEnv * modEnv + pitchStep;

    const float vA = halfStep(w, dt, dn, f, q, true);
    const float vB = halfStep(w, dt, dn, f, q, false);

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

void Drum2Voice::endBlock() {
  startDelay = 0;

  // An envelope gone NaN or infinite (values far out of range) ends the
  // note too, instead of sounding for ever.
  const float level = toneEnv + noiseEnv;
  if (!(level >= 0.001f && std::isfinite(level))) active = false;
}
