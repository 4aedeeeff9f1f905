#include "DrumVoice.h"

#include <cmath>

#include "RelaxedAccess.h"

using namespace trommex;

namespace {

// No filter state comes near this while the values are in range; NaN,
// infinity or a state beyond it is the mark of values far out of range.
constexpr float kRunawayLevel = 18446744073709551616.0f;  // 2^64

bool runaway(float state) {
  return !(std::fabs(state) < kRunawayLevel);
}

}  // namespace

DrumVoice::DrumVoice(float* params, const double& sampleRate, NoiseGenerator& noise)
    : params(params), sampleRate(sampleRate), noise(noise) {}

float DrumVoice::param(int slot) const {
  return loadRelaxed(params[slot]);
}

void DrumVoice::selectFilter() {
  // k = trunc(10 v + 0.1); guard the conversion so that NaN or huge values
  // simply keep the previous choice.
  float scaled = 10.0f * param(kFilter) + 0.1f;
  if (!(scaled > -1.0f && scaled < 4.0f)) return;
  int k = static_cast<int>(scaled);
  if (k >= kLowPass && k <= kNotch) filterTap.store(k, std::memory_order_relaxed);
}

void DrumVoice::trigger(int32_t delay, float velocity) {
  // A host may hand a negative frame offset: the note then starts at once.
  // Clamping here also keeps the countdown in render from overflowing.
  startDelay = delay < 0 ? 0 : delay;
  pending = true;
  active = true;
  // Values far out of range may have driven the filter to NaN, infinity or
  // near it, which it would otherwise carry into every later note.
  if (runaway(lowOut) || runaway(highOut) || runaway(bandOut) || runaway(notchOut))
    lowOut = highOut = bandOut = notchOut = 0.0f;
  oscX = velocity * 0.99f;
  oscY = 0.0f;
  toneEnv = velocity;
  noiseEnv = velocity;
  // The square is a float product; the rest is worked in double.
  float pitch = param(kPitch);
  float pitchSquared = pitch * pitch;
  pitchStep =
      static_cast<float>(static_cast<double>(pitchSquared) * 1000.0 / loadRelaxed(sampleRate) * 6.283185307179586);
  float modAmt = param(kModAmt);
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
  const float k = static_cast<float>(64.0 / loadRelaxed(sampleRate));
  const float cut = param(kCut);
  const float res = param(kRes);
  return {decayFactor(param(kModRate), k), decayFactor(param(kToneRelease), k), decayFactor(param(kNoiseRelease), k),
          cut * cut, 1.0f - (1.0f - (res - 1.0f) * (res - 1.0f))};
}

int32_t DrumVoice::beginBlock(int32_t n) {
  if (!active) return -1;
  if (pending && startDelay - n > 0) {
    startDelay -= n;
    return -1;
  }
  pending = false;
  return startDelay;
}

void DrumVoice::render(float* out0, float* out1, int32_t n) {
  const int32_t first = beginBlock(n);
  if (first < 0) return;
  const BlockConstants c = blockConstants();
  const float dm = c.dm, dt = c.dt, dn = c.dn, f = c.f, q = c.q;

  for (int32_t i = first; i < n; ++i) {
    // Pitch sweep, once per frame.
    modEnv = modEnv * dm;
    const float w = modEnv * modEnv + pitchStep;

    for (int half = 0; half < 2; ++half) {
      // Coupled-form oscillator.
      oscX = oscX - w * oscY;
      oscY = oscY + w * oscX;

      toneEnv = toneEnv * dt;
      const float o = kFixedNote ? oscY : oscX;
      const float t = param(kToneVol) * o * (toneEnv * toneEnv);

      noiseEnv = noiseEnv * dn;
      const float u = noise.next() * param(kNoiseVol) * (noiseEnv * noiseEnv);

      float x;
      if (half == 0)
        x = kFixedNote ? u + t * std::fabs(t) : u + t * t;
      else
        x = u + t;

      if (kFixedNote) {
        const float crush = param(kCrush);
        x = x + crush * (std::trunc(16.0f * x) / 16.0f - x);
      }

      // State-variable filter, input scaled by q.
      lowOut = lowOut + f * bandOut;
      highOut = q * x - lowOut - q * bandOut;
      bandOut = bandOut + f * highOut;
      notchOut = highOut + lowOut;

      float y = filterOutput();
      if (!kFixedNote) {
        const float crush = param(kCrush);
        y = y + crush * (std::trunc(16.0f * y) / 16.0f - y);
      }

      const float v = y * param(kOutVol);
      const float pan = param(kPan);
      out0[i] += pan * v;
      out1[i] += (1.0f - pan) * v;
    }
  }
  endBlock();
}

void DrumVoice::endBlock() {
  startDelay = 0;

  // An envelope gone NaN or infinite (values far out of range) ends the
  // note too, instead of sounding for ever.
  const float level = toneEnv + noiseEnv;
  if (!(level >= 0.001f && std::isfinite(level))) active = false;
}
