// A plain scalar model of Brakkum2's sound, written from the formulas alone
// and kept apart from the plug-in's code: six voices, the noise source, the
// send buffers and the Freeverb-style reverb. Tests drive it through the
// same notes and blocks as the plug-in and compare sample for sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The model keeps only a pointer to the program values and reads them every sample, so the array
// must outlive the model. After switchProgram, slot values take effect from the next sample.
class ReferenceDrum2 {
 public:
  explicit ReferenceDrum2(const float* program, double rate = 44100.0) : values(program), rate(rate) {
    // Line lengths in samples. The second side's lines are 23 samples longer, and none of the
    // lengths is scaled by the sample rate.
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpasses[4] = {556, 441, 341, 225};
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < 8; ++i) comb[side][i].line.assign(static_cast<size_t>(combs[i] + 23 * side), 0.0f);
      for (int i = 0; i < 4; ++i) allpass[side][i].line.assign(static_cast<size_t>(allpasses[i] + 23 * side), 0.0f);
    }
    for (int v = 0; v < 6; ++v) selectFilter(v);
  }

  /// A program change: new values, filters re-selected at once.
  void switchProgram(const float* program) {
    values = program;
    for (int v = 0; v < 6; ++v) selectFilter(v);
  }

  void selectFilter(int v) {
    const float mode = value(v, 7);
    // A truncated 0 selects low-pass and a truncated 1 selects high-pass. Any other mode, NaN
    // included, fails both tests and keeps the previous choice.
    if (std::trunc(mode) == 0.0f) voice[v].highPass = false;
    if (std::trunc(mode) == 1.0f) voice[v].highPass = true;
  }

  /// MIDI note-on with its frame offset and 7-bit velocity.
  void note(int midiNote, int delay, int velocity) {
    // Voice v answers only to note map[v]; every other note is ignored.
    const int map[6] = {36, 38, 40, 41, 43, 45};
    for (int v = 0; v < 6; ++v)
      if (map[v] == midiNote) trigger(v, delay, static_cast<float>(velocity) * (1.0f / 127.0f));
  }

  /// One block of n frames into l and r (overwritten). Without `wet` the
  /// voices play dry and the reverb stands still.
  void block(float* l, float* r, int n, bool wet = true) {
    // The send buffers are fresh for each block, so the reverb's input is only this block's sends.
    std::vector<float> sendL(static_cast<size_t>(n), 0.0f), sendR(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) l[i] = r[i] = 0.0f;
    for (int v = 0; v < 6; ++v) renderVoice(v, n, l, r, sendL.data(), sendR.data());
    // A dry block neither reads nor advances the comb and allpass lines.
    if (!wet) return;
    for (int i = 0; i < n; ++i) {
      float inL = sendL[static_cast<size_t>(i)], inR = sendR[static_cast<size_t>(i)];
      // Both sends are summed into one input scaled by 0.015. Both sides' combs take this same
      // input, and the sides differ only through their line lengths.
      float x = (inL + inR) * 0.015f;
      float sumL = 0.0f, sumR = 0.0f;
      for (int c = 0; c < 8; ++c) sumL += comb[0][c].step(x);
      for (int c = 0; c < 8; ++c) sumR += comb[1][c].step(x);
      for (int a = 0; a < 4; ++a) sumL = allpass[0][a].step(sumL);
      for (int a = 0; a < 4; ++a) sumR = allpass[1][a].step(sumR);
      // same = 1.7 * 0.5 * 0.9 = 0.765 and cross = 0.3 * 0.5 * 0.9 = 0.135. The sends reach the
      // outputs only through the reverb, since their direct factor is 0.
      const float same = (0.7f + 1.0f) * 0.5f * 0.9f, cross = (1.0f - 0.7f) * 0.5f * 0.9f;
      l[i] += same * sumL + 0.0f * inL + cross * sumR;
      r[i] += same * sumR + cross * sumL + 0.0f * inR;
    }
  }

  bool active(int v) const { return voice[v].active; }

 private:
  struct Voice {
    bool active = false, pending = false, highPass = false;
    int delay = 0;
    float x = 0, y = 0, low = 0, high = 0, band = 0, noiseEnv = 0, toneEnv = 0, step = 0, mod = 0;
  };
  struct Comb {
    std::vector<float> line;
    size_t pos = 0;
    float lp = 0;
    float step(float in) {
      // Reads the oldest sample and passes it through a one-pole low-pass with damping 0.32. The
      // line then gets the input plus 0.868 times the filtered value.
      float o = flush(line[pos]);
      lp = flush(o * (1.0f - 0.32f) + lp * 0.32f);
      line[pos] = in + lp * 0.868f;
      pos = (pos + 1) % line.size();
      return o;
    }
  };
  struct Allpass {
    std::vector<float> line;
    size_t pos = 0;
    float step(float in) {
      float b = flush(line[pos]);
      // The stored value is the input plus half the delayed value, while the returned value is the
      // delayed value minus the input.
      line[pos] = in + b * 0.5f;
      pos = (pos + 1) % line.size();
      return b - in;
    }
  };

  // Zero and subnormal values both come back as +0.0, so -0.0 also becomes +0.0.
  static float flush(float f) { return std::fpclassify(f) == FP_ZERO || std::fpclassify(f) == FP_SUBNORMAL ? 0.0f : f; }

  float value(int v, int slot) const { return values[14 * v + slot]; }

  float noise() {
    seed = 1588635695u * (seed % 2u) - 1117695901u * (seed / 2u);
    return static_cast<float>(static_cast<int32_t>(seed)) / 4294967291.0f * 2.0f - 1.0f;
  }

  // k = 64 / rate, and the factor is (1 - k) + (1 - (v - 1)^2) * k. A value of 0 gives 1 - k,
  // about 0.99855 at 44100; a value of 1 gives (1 - k) + k.
  float decay(float v) const {
    const float k = static_cast<float>(64.0 / rate);
    return (1.0f - k) + (1.0f - (v - 1.0f) * (v - 1.0f)) * k;
  }

  void trigger(int v, int delay, float velocity) {
    Voice& s = voice[v];
    // Negative frame offsets are clamped to 0.
    s.delay = delay < 0 ? 0 : delay;
    s.pending = s.active = true;
    // The oscillator starts with x at 0.99 times the velocity and y at 0.
    s.x = 0.99f * velocity;
    s.y = 0.0f;
    s.toneEnv = s.noiseEnv = velocity;
    const float pitch = value(v, 0), depth = value(v, 1);
    s.step = static_cast<float>(static_cast<double>(pitch * pitch) * 1000.0 / rate * 6.283185307179586);
    // The mod envelope starts at 1 - (d^2 - 1)^2 for depth d.
    s.mod = 1.0f - (depth * depth - 1.0f) * (depth * depth - 1.0f);
  }

  // One of two half-steps per frame. It rotates x and y by w (the new x feeds the y update),
  // decays both envelopes and squares them into the tone and noise levels. The first half-step
  // shapes the tone as t * |t|. The sum then runs through a state-variable filter, is crushed
  // toward steps of 1/16 by slot 10, and is scaled by slot 13.
  float half(int v, float w, float dt, float dn, float f, float q, bool first) {
    Voice& s = voice[v];
    s.x = s.x - w * s.y;
    s.y = s.y + w * s.x;
    s.toneEnv = s.toneEnv * dt;
    float t = value(v, 4) * s.x * (s.toneEnv * s.toneEnv);
    s.noiseEnv = s.noiseEnv * dn;
    float u = noise() * value(v, 6) * (s.noiseEnv * s.noiseEnv);
    float in = first ? u + t * std::fabs(t) : u + t;
    s.low = s.low + f * s.band;
    s.high = q * in - s.low - q * s.band;
    s.band = s.band + f * s.high;
    float out = s.highPass ? s.high : s.low;
    out = out + value(v, 10) * (std::trunc(16.0f * out) / 16.0f - out);
    return out * value(v, 13);
  }

  void renderVoice(int v, int n, float* l, float* r, float* sendL, float* sendR) {
    Voice& s = voice[v];
    if (!s.active) return;
    // While pending, a delay that reaches past this block only counts down; otherwise rendering
    // starts at the delay frame.
    if (s.pending && s.delay - n > 0) {
      s.delay -= n;
      return;
    }
    s.pending = false;
    // The decay factors for slots 2, 3 and 5 are computed once per block.
    const float dm = decay(value(v, 2)), dt = decay(value(v, 3)), dn = decay(value(v, 5));
    const float f = value(v, 8) * value(v, 8);
    const float q = 1.0f - (1.0f - (value(v, 9) - 1.0f) * (value(v, 9) - 1.0f));
    for (int i = s.delay; i < n; ++i) {
      s.mod = s.mod * dm;
      const float w = s.mod * s.mod + s.step;
      const float a = half(v, w, dt, dn, f, q, true);
      const float b = half(v, w, dt, dn, f, q, false);
      const float p = value(v, 12), send = value(v, 11);
      // Pan p weights the first side by 1 - p and the second by p. The send gets the same panned
      // sum times slot 11.
      l[i] += (1.0f - p) * a + (1.0f - p) * b;
      r[i] += p * a + p * b;
      sendL[i] += send * ((1.0f - p) * a + (1.0f - p) * b);
      sendR[i] += send * (p * a + p * b);
    }
    // The delay is reset so the next block renders from frame 0.
    s.delay = 0;
    // A voice ends only at a block's end, once both envelopes together have fallen below 0.001.
    if (s.toneEnv + s.noiseEnv < 0.001f) s.active = false;
  }

  const float* values;
  double rate;
  // One seed serves all six voices. It advances once per half-step of each sounding voice, in
  // voice order, so the noise each voice hears depends on which others are active.
  uint32_t seed = 656446;
  Voice voice[6];
  Comb comb[2][8];
  Allpass allpass[2][4];
};
