// A plain, unoptimised Trommex voice written straight from the voice's
// formulas, one statement per formula line. It renders frame by frame, never
// switches itself off (the caller decides from envelopeSum), and draws its
// noise from its own generator, which starts where the engine's does.
// The tests hold DrumVoice to it sample for sample.
#pragma once

#include <cmath>
#include <cstdint>

#include "TrommexConfig.h"

class ReferenceNoise {
 public:
  explicit ReferenceNoise(uint32_t state = 656446) : state(state) {}

  float next() {
    const uint32_t a = 1588635695u;
    const uint32_t r = 1117695901u;
    const uint32_t m = 4294967291u;
    state = a * (state % 2u) - r * (state / 2u);  // wraps modulo 2^32
    const float signedState = static_cast<float>(static_cast<int32_t>(state));
    return signedState / static_cast<float>(m) * 2.0f - 1.0f;
  }

  uint32_t state;
};

class ReferenceVoice {
 public:
  // values: the voice's own slots (13 or 14), read once: the tests keep them
  // unchanged while a note sounds.
  ReferenceVoice(const float* values, double sampleRate, uint32_t noiseState) : noise(noiseState) {
    pitch = values[0];
    modAmt = values[1];
    modRate = values[2];
    toneRelease = values[3];
    toneVol = values[4];
    filter = values[5];
    cut = values[6];
    res = values[7];
    noiseRelease = values[8];
    noiseVol = values[9];
    pan = values[10];
    crush = values[11];
    outVol = values[12];

    // Per-block constants (the values do not change, so once is enough).
    const float k = static_cast<float>(64.0 / sampleRate);
    dm = decay(modRate, k);
    dt = decay(toneRelease, k);
    dn = decay(noiseRelease, k);
    f = cut * cut;
    q = 1.0f - (1.0f - (res - 1.0f) * (res - 1.0f));

    // Filter choice, k = trunc(10 v + 0.1); a fresh voice listens to low-pass.
    const int choice = static_cast<int>(std::trunc(10.0 * filter + 0.1));
    if (choice >= 0 && choice <= 3) tap = choice;

    rate = sampleRate;
  }

  void trigger(float velocity) {
    oscX = velocity * 0.99f;
    oscY = 0.0f;
    toneEnv = velocity;
    noiseEnv = velocity;
    const float pitchSquared = pitch * pitch;
    pitchStep = static_cast<float>(static_cast<double>(pitchSquared) * 1000.0 / rate * 6.283185307179586);
    modEnv = 1.0f - (modAmt - 1.0f) * (modAmt - 1.0f);
  }

  // One output frame: both half-steps, summed onto zero.
  void frame(float& first, float& second) {
    first = 0.0f;
    second = 0.0f;
    modEnv = modEnv * dm;
    const float w = modEnv * modEnv + pitchStep;
    halfStep(true, w, first, second);
    halfStep(false, w, first, second);
  }

  float envelopeSum() const { return toneEnv + noiseEnv; }

  ReferenceNoise noise;

 private:
  static float decay(float v, float k) { return (1.0f - k) + (1.0f - (v - 1.0f) * (v - 1.0f)) * k; }

  static float crushed(float s, float amount) { return s + amount * (std::trunc(16.0f * s) / 16.0f - s); }

  void halfStep(bool firstHalf, float w, float& first, float& second) {
    constexpr bool fixedNote = trommex::kFixedNote;
    oscX = oscX - w * oscY;
    oscY = oscY + w * oscX;

    toneEnv = toneEnv * dt;
    const float o = fixedNote ? oscY : oscX;
    const float t = toneVol * o * (toneEnv * toneEnv);

    noiseEnv = noiseEnv * dn;
    const float u = noise.next() * noiseVol * (noiseEnv * noiseEnv);

    float x;
    if (!firstHalf)
      x = u + t;
    else if (fixedNote)
      x = u + t * std::fabs(t);
    else
      x = u + t * t;

    if (fixedNote) x = crushed(x, crush);

    lowOut = lowOut + f * bandOut;
    highOut = q * x - lowOut - q * bandOut;
    bandOut = bandOut + f * highOut;
    notchOut = highOut + lowOut;

    const float outputs[4] = {lowOut, highOut, bandOut, notchOut};
    float y = outputs[tap];
    if (!fixedNote) y = crushed(y, crush);

    const float v = y * outVol;
    first += pan * v;
    second += (1.0f - pan) * v;
  }

  float pitch, modAmt, modRate, toneRelease, toneVol, filter, cut, res, noiseRelease, noiseVol, pan, crush, outVol;
  double rate;
  float dm, dt, dn, f, q;
  int tap = 0;

  float oscX = 0.0f, oscY = 0.0f;
  float lowOut = 0.0f, highOut = 0.0f, bandOut = 0.0f, notchOut = 0.0f;
  float toneEnv = 0.0f, noiseEnv = 0.0f, pitchStep = 0.0f, modEnv = 0.0f;
};
