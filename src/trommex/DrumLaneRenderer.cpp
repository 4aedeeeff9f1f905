#include "DrumLaneRenderer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>

#include "LaneMath.h"
#include "RelaxedAccess.h"

using namespace trommex;
using lanes::Lane4;

namespace {

constexpr int kGroups = kNumVoices / 4;

// What a voice carries from frame to frame, four lanes at a time. The notch
// output is not among them: each half-step makes it afresh from the high-
// and low-pass outputs, so the last one is their sum after the block.
struct LaneState {
  Lane4 oscX, oscY, lowOut, highOut, bandOut, noiseEnv, toneEnv, modEnv;
};
constexpr int kStateFields = 8;

// What stays fixed over a block, four lanes at a time. The values the voice
// reads per half-step are taken once per block: nothing on the audio thread
// changes them while a block renders, and a change from another thread
// lands at the next block instead of part-way through one.
struct LaneConstants {
  Lane4 pitchStep, dm, dt, dn, f, q, toneVol, noiseVol, crush, outVol, pan, panRest;
  Lane4 tapLow, tapHigh, tapBand, tapNotch;  // all ones in the lanes of that output
};
constexpr int kConstantFields = 16;

// Lane values in plain arrays (field, then lane), for moving them between
// the voices and the vectors.
using StateColumns = float[kStateFields][kNumVoices];

Lane4* fieldsOf(LaneState& s, int k) {
  Lane4* fields[kStateFields] = {&s.oscX,    &s.oscY,     &s.lowOut,  &s.highOut,
                                 &s.bandOut, &s.noiseEnv, &s.toneEnv, &s.modEnv};
  return fields[k];
}

void storeStates(LaneState (&s)[kGroups], StateColumns& columns) {
  for (int g = 0; g < kGroups; ++g)
    for (int k = 0; k < kStateFields; ++k) _mm_storeu_ps(&columns[k][4 * g], *fieldsOf(s[g], k));
}

void loadStates(LaneState (&s)[kGroups], const StateColumns& columns) {
  for (int g = 0; g < kGroups; ++g)
    for (int k = 0; k < kStateFields; ++k) *fieldsOf(s[g], k) = _mm_loadu_ps(&columns[k][4 * g]);
}

// One half-step of four voices; the terms for both outputs come back.
template <bool kFirstHalf>
inline void halfStep(LaneState& s, const LaneConstants& c, Lane4 w, Lane4 noise, Lane4& toOut0, Lane4& toOut1) {
  // Coupled-form oscillator.
  s.oscX = _mm_sub_ps(s.oscX, _mm_mul_ps(w, s.oscY));
  s.oscY = _mm_add_ps(s.oscY, _mm_mul_ps(w, s.oscX));

  s.toneEnv = _mm_mul_ps(s.toneEnv, c.dt);
  const Lane4 o = kFixedNote ? s.oscY : s.oscX;
  const Lane4 t = _mm_mul_ps(_mm_mul_ps(c.toneVol, o), _mm_mul_ps(s.toneEnv, s.toneEnv));

  s.noiseEnv = _mm_mul_ps(s.noiseEnv, c.dn);
  const Lane4 u = _mm_mul_ps(_mm_mul_ps(noise, c.noiseVol), _mm_mul_ps(s.noiseEnv, s.noiseEnv));

  Lane4 x;
  if constexpr (!kFirstHalf)
    x = _mm_add_ps(u, t);
  else if constexpr (kFixedNote)
    x = _mm_add_ps(u, _mm_mul_ps(t, lanes::absolute(t)));
  else
    x = _mm_add_ps(u, _mm_mul_ps(t, t));
  if constexpr (kFixedNote) x = lanes::crush(x, c.crush);

  // State-variable filter, input scaled by q.
  s.lowOut = _mm_add_ps(s.lowOut, _mm_mul_ps(c.f, s.bandOut));
  s.highOut = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(c.q, x), s.lowOut), _mm_mul_ps(c.q, s.bandOut));
  s.bandOut = _mm_add_ps(s.bandOut, _mm_mul_ps(c.f, s.highOut));
  const Lane4 notchOut = _mm_add_ps(s.highOut, s.lowOut);

  Lane4 y = _mm_or_ps(_mm_or_ps(_mm_and_ps(c.tapLow, s.lowOut), _mm_and_ps(c.tapHigh, s.highOut)),
                      _mm_or_ps(_mm_and_ps(c.tapBand, s.bandOut), _mm_and_ps(c.tapNotch, notchOut)));
  if constexpr (!kFixedNote) y = lanes::crush(y, c.crush);

  const Lane4 v = _mm_mul_ps(y, c.outVol);
  toOut0 = _mm_mul_ps(c.pan, v);
  toOut1 = _mm_mul_ps(c.panRest, v);
}

// The two noise states of frame i for four lanes: (first half, second half).
inline void gatherNoise(const uint32_t* p0, const uint32_t* p1, const uint32_t* p2, const uint32_t* p3, int32_t i,
                        Lane4& first, Lane4& second) {
  const __m128i l0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + 2 * i));
  const __m128i l1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + 2 * i));
  const __m128i l2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2 + 2 * i));
  const __m128i l3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p3 + 2 * i));
  const __m128i lo = _mm_unpacklo_epi32(l0, l1);  // a0 a1 b0 b1
  const __m128i hi = _mm_unpacklo_epi32(l2, l3);  // a2 a3 b2 b3
  first = lanes::noiseFromStates(_mm_unpacklo_epi64(lo, hi));
  second = lanes::noiseFromStates(_mm_unpackhi_epi64(lo, hi));
}

// One frame of four voices: the pitch sweep, then both half-steps.
inline void frame(LaneState& s, const LaneConstants& c, Lane4 noiseA, Lane4 noiseB,
                  float (&frameTerms)[DrumLaneRenderer::kTerms][kNumVoices], int lane) {
  s.modEnv = _mm_mul_ps(s.modEnv, c.dm);
  const Lane4 w = _mm_add_ps(_mm_mul_ps(s.modEnv, s.modEnv), c.pitchStep);
  Lane4 a0, a1, b0, b1;
  halfStep<true>(s, c, w, noiseA, a0, a1);
  halfStep<false>(s, c, w, noiseB, b0, b1);
  _mm_storeu_ps(&frameTerms[0][lane], a0);
  _mm_storeu_ps(&frameTerms[1][lane], b0);
  _mm_storeu_ps(&frameTerms[2][lane], a1);
  _mm_storeu_ps(&frameTerms[3][lane], b1);
}

// Runs `count` frames of all eight lanes, their terms into `terms`, drawing
// noise ahead as it goes. Kept apart so the lanes' state stays in registers.
void runFrames(LaneState (&s)[kGroups], const LaneConstants (&c)[kGroups], const uint32_t* (&p)[kNumVoices],
               int32_t count, float (*terms)[DrumLaneRenderer::kTerms][kNumVoices], NoiseStream::Ahead& ahead,
               int32_t aheadPerFrame) {
  LaneState low = s[0], high = s[1];
  NoiseStream::Ahead next = ahead;
  for (int32_t i = 0; i < count; ++i) {
    Lane4 noiseA, noiseB;
    gatherNoise(p[0], p[1], p[2], p[3], i, noiseA, noiseB);
    frame(low, c[0], noiseA, noiseB, terms[i], 0);
    gatherNoise(p[4], p[5], p[6], p[7], i, noiseA, noiseB);
    frame(high, c[1], noiseA, noiseB, terms[i], 4);
    next.draw(aheadPerFrame);
  }
  for (auto& pointer : p) pointer += 2 * count;
  s[0] = low;
  s[1] = high;
  ahead = next;
}

}  // namespace

DrumLaneRenderer::DrumLaneRenderer(Voices& voices, NoiseGenerator& noise) : voices(voices), stream(noise) {}

bool DrumLaneRenderer::reserve(int32_t frames) {
  if (frames <= maxFrames) return true;
  // Every voice draws two values per frame.
  if (!stream.reserve(2 * kNumVoices * frames)) return false;
  std::unique_ptr<uint32_t[]> silent(new (std::nothrow) uint32_t[2 * static_cast<size_t>(frames) + 2]());
  if (!silent) return false;
  silentStates = std::move(silent);
  maxFrames = frames;
  return true;
}

bool DrumLaneRenderer::render(float* out0, float* out1, int32_t n) {
  // The outputs receive their terms one output at a time: they must not
  // overlap, as the voices' own render would add into them alternately.
  if (n <= 0 || n > maxFrames || (out0 < out1 + n && out1 < out0 + n)) return false;

  int32_t start[kNumVoices];
  int order[kNumVoices];  // the voices that render, in order
  int rendering = 0;
  int32_t first = n;
  int32_t draws = 0;
  for (int j = 0; j < kNumVoices; ++j) {
    start[j] = voices[static_cast<size_t>(j)]->beginBlock(n);
    if (start[j] < 0) continue;
    order[rendering++] = j;
    first = std::min(first, start[j]);
    draws += 2 * (n - start[j]);
  }
  if (rendering == 0) return true;

  // Each voice's stretch of the noise sequence, voice after voice.
  const uint32_t* states = stream.take(draws);
  const uint32_t* segment[kNumVoices] = {};
  for (int r = 0, offset = 0; r < rendering; ++r) {
    segment[order[r]] = states + offset;
    offset += 2 * (n - start[order[r]]);
  }

  // Block constants; lanes that render nothing keep zeros.
  float constants[kConstantFields][kNumVoices] = {};
  for (int r = 0; r < rendering; ++r) {
    const int j = order[r];
    const DrumVoice& voice = *voices[static_cast<size_t>(j)];
    const DrumVoice::BlockConstants block = voice.blockConstants();
    const float pan = voice.param(kPan);
    const int tap = voice.filterTap.load(std::memory_order_relaxed);
    const float on = std::bit_cast<float>(~0u);
    const float values[kConstantFields] = {
        voice.pitchStep,
        block.dm,
        block.dt,
        block.dn,
        block.f,
        block.q,
        voice.param(kToneVol),
        voice.param(kNoiseVol),
        voice.param(kCrush),
        voice.param(kOutVol),
        pan,
        1.0f - pan,
        tap != DrumVoice::kHighPass && tap != DrumVoice::kBandPass && tap != DrumVoice::kNotch ? on : 0.0f,
        tap == DrumVoice::kHighPass ? on : 0.0f,
        tap == DrumVoice::kBandPass ? on : 0.0f,
        tap == DrumVoice::kNotch ? on : 0.0f};
    for (int k = 0; k < kConstantFields; ++k) constants[k][j] = values[k];
  }
  LaneConstants c[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    Lane4* fields[kConstantFields] = {&c[g].pitchStep, &c[g].dm,      &c[g].dt,      &c[g].dn,
                                      &c[g].f,         &c[g].q,       &c[g].toneVol, &c[g].noiseVol,
                                      &c[g].crush,     &c[g].outVol,  &c[g].pan,     &c[g].panRest,
                                      &c[g].tapLow,    &c[g].tapHigh, &c[g].tapBand, &c[g].tapNotch};
    for (int k = 0; k < kConstantFields; ++k) *fields[k] = _mm_loadu_ps(&constants[k][4 * g]);
  }

  // A lane holds zeros (and reads zero noise states) until its voice starts;
  // then it takes the voice's state and its stretch of noise.
  StateColumns columns = {};
  LaneState s[kGroups];
  const uint32_t* p[kNumVoices];
  for (int j = 0; j < kNumVoices; ++j) p[j] = silentStates.get();
  int loaded = 0;
  auto startLanes = [&](int32_t frame) {
    bool any = false;
    for (int r = 0; r < rendering; ++r) any = any || start[order[r]] == frame;
    if (!any) return;
    storeStates(s, columns);
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      if (start[j] != frame) continue;
      const DrumVoice& v = *voices[static_cast<size_t>(j)];
      const float fields[kStateFields] = {v.oscX,    v.oscY,     v.lowOut,  v.highOut,
                                          v.bandOut, v.noiseEnv, v.toneEnv, v.modEnv};
      for (int k = 0; k < kStateFields; ++k) columns[k][j] = fields[k];
      p[j] = segment[j];
      loaded |= 1 << j;
    }
    loadStates(s, columns);
  };
  loadStates(s, columns);

  // Draw ahead, while the lanes run, as much noise as this block took.
  const int32_t frames = n - first;
  NoiseStream::Ahead ahead = stream.beginAhead(draws);
  const int32_t aheadPerFrame = frames > 0 ? (ahead.room + frames - 1) / frames : 0;

  for (int32_t chunkStart = first; chunkStart < n; chunkStart += kChunk) {
    const int32_t chunkEnd = std::min(n, chunkStart + kChunk);
    for (int32_t i = chunkStart; i < chunkEnd;) {
      // Voices starting here join; then run up to the next start.
      startLanes(i);
      int32_t stop = chunkEnd;
      for (int r = 0; r < rendering; ++r)
        if (start[order[r]] > i && start[order[r]] < stop) stop = start[order[r]];
      runFrames(s, c, p, stop - i, terms + (i - chunkStart), ahead, aheadPerFrame);
      i = stop;
    }

    // A voice adds nothing before its start: -0 is the one term that leaves
    // every sum as it is.
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      for (int32_t i = chunkStart; i < std::min(start[j], chunkEnd); ++i)
        for (auto& term : terms[i - chunkStart]) term[j] = -0.0f;
    }

    // Sum the terms into the outputs: per frame, voice 1's first and second
    // half-step, then voice 2's, and so on.
    int32_t i = chunkStart;
    for (; i + 4 <= chunkEnd; i += 4) {
      Lane4 byVoice[kTerms][kNumVoices];
      const int row = i - chunkStart;
      for (int t = 0; t < kTerms; ++t)
        for (int g = 0; g < kGroups; ++g) {
          Lane4 r0 = _mm_loadu_ps(&terms[row][t][4 * g]);
          Lane4 r1 = _mm_loadu_ps(&terms[row + 1][t][4 * g]);
          Lane4 r2 = _mm_loadu_ps(&terms[row + 2][t][4 * g]);
          Lane4 r3 = _mm_loadu_ps(&terms[row + 3][t][4 * g]);
          lanes::transpose(r0, r1, r2, r3);
          byVoice[t][4 * g] = r0;
          byVoice[t][4 * g + 1] = r1;
          byVoice[t][4 * g + 2] = r2;
          byVoice[t][4 * g + 3] = r3;
        }
      Lane4 sum0 = _mm_loadu_ps(out0 + i);
      Lane4 sum1 = _mm_loadu_ps(out1 + i);
      for (int r = 0; r < rendering; ++r) {
        const int j = order[r];
        sum0 = _mm_add_ps(_mm_add_ps(sum0, byVoice[0][j]), byVoice[1][j]);
        sum1 = _mm_add_ps(_mm_add_ps(sum1, byVoice[2][j]), byVoice[3][j]);
      }
      _mm_storeu_ps(out0 + i, sum0);
      _mm_storeu_ps(out1 + i, sum1);
    }
    for (; i < chunkEnd; ++i) {
      const float(&frameTerms)[kTerms][kNumVoices] = terms[i - chunkStart];
      for (int r = 0; r < rendering; ++r) {
        const int j = order[r];
        out0[i] += frameTerms[0][j];
        out0[i] += frameTerms[1][j];
        out1[i] += frameTerms[2][j];
        out1[i] += frameTerms[3][j];
      }
    }
  }
  stream.finishAhead(ahead);

  // Back into the voices that took part.
  storeStates(s, columns);
  for (int r = 0; r < rendering; ++r) {
    const int j = order[r];
    DrumVoice& v = *voices[static_cast<size_t>(j)];
    if (loaded & (1 << j)) {
      float* fields[kStateFields] = {&v.oscX,    &v.oscY,     &v.lowOut,  &v.highOut,
                                     &v.bandOut, &v.noiseEnv, &v.toneEnv, &v.modEnv};
      for (int k = 0; k < kStateFields; ++k) *fields[k] = columns[k][j];
      v.notchOut = v.highOut + v.lowOut;
    }
    v.endBlock();
  }
  return true;
}
