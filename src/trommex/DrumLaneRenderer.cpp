#include "DrumLaneRenderer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>

#include "DrumLaneKernels.h"
#include "LaneKernelChoice.h"
#include "Sse2Lanes.h"

using namespace trommex;

DrumLaneRenderer::DrumLaneRenderer(Voices& voices, NoiseGenerator& noise)
    : voices(voices), stream(noise), kernel(laneKernelAvxAvailable() ? runDrumLanesAvx : runDrumLanesSse2) {}

void DrumLaneRenderer::useWideKernel(bool wide) {
  kernel = wide && laneKernelAvxAvailable() ? runDrumLanesAvx : runDrumLanesSse2;
}

bool DrumLaneRenderer::usesWideKernel() const {
  return kernel == runDrumLanesAvx;
}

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
  // An idle engine costs one test per voice.
  bool anyActive = false;
  for (const auto& voice : voices) anyActive = anyActive || voice->active;
  if (!anyActive) return true;

  LaneJob job{};
  int32_t start[kNumVoices];
  int order[kNumVoices];  // the voices that render, in order
  int rendering = 0;
  int32_t first = n;
  int32_t draws = 0;
  for (int j = 0; j < kNumVoices; ++j) {
    start[j] = voices[static_cast<size_t>(j)]->beginBlock(n);
    if (start[j] < 0) continue;
    order[rendering++] = j;
    job.rendering |= 1 << j;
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

  // Block constants. The values the voice reads per half-step are taken
  // once per block: nothing on the audio thread changes them while a block
  // renders, and a change from another thread lands at the next block
  // instead of part-way through one. Lanes that render nothing keep zeros.
  const float on = std::bit_cast<float>(~0u);
  for (int r = 0; r < rendering; ++r) {
    const int j = order[r];
    const DrumVoice& voice = *voices[static_cast<size_t>(j)];
    const DrumVoice::BlockConstants block = voice.blockConstants();
    const float pan = voice.param(kPan);
    const int tap = voice.filterTap.load(std::memory_order_relaxed);
    const bool high = tap == DrumVoice::kHighPass, band = tap == DrumVoice::kBandPass;
    const bool notch = tap == DrumVoice::kNotch;
    float(&c)[LaneJob::kConstantFields][LaneJob::kLanes] = job.constants;
    c[LaneJob::kPitchStep][j] = voice.pitchStep;
    c[LaneJob::kDm][j] = block.dm;
    c[LaneJob::kDt][j] = block.dt;
    c[LaneJob::kDn][j] = block.dn;
    c[LaneJob::kF][j] = block.f;
    c[LaneJob::kQ][j] = block.q;
    c[LaneJob::kToneVol][j] = voice.param(kToneVol);
    c[LaneJob::kNoiseVol][j] = voice.param(kNoiseVol);
    c[LaneJob::kCrush][j] = voice.param(kCrush);
    c[LaneJob::kOutVol][j] = voice.param(kOutVol);
    c[LaneJob::kGain0][j] = pan;
    c[LaneJob::kGain1][j] = 1.0f - pan;
    c[LaneJob::kTapLow][j] = !high && !band && !notch ? on : 0.0f;
    c[LaneJob::kTapHigh][j] = high ? on : 0.0f;
    c[LaneJob::kTapBand][j] = band ? on : 0.0f;
    c[LaneJob::kTapNotch][j] = notch ? on : 0.0f;
  }

  // A lane holds zeros (and reads zero noise states) until its voice starts;
  // then it takes the voice's state and its stretch of noise.
  for (auto& pointer : job.noise) pointer = silentStates.get();
  int loaded = 0;
  auto startLanes = [&](int32_t frame) {
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      if (start[j] != frame) continue;
      const DrumVoice& v = *voices[static_cast<size_t>(j)];
      const float fields[LaneJob::kStateFields] = {v.oscX,    v.oscY,     v.lowOut,  v.highOut,
                                                   v.bandOut, v.noiseEnv, v.toneEnv, v.modEnv};
      for (int k = 0; k < LaneJob::kStateFields; ++k) job.state[k][j] = fields[k];
      job.noise[j] = segment[j];
      loaded |= 1 << j;
    }
  };

  // Draw ahead, while the lanes run, as much noise as this block took.
  const int32_t frames = n - first;
  NoiseStream::Ahead ahead = stream.beginAhead(draws);
  job.aheadOut = ahead.out;
  job.aheadRoom = ahead.room;
  job.aheadBefore = ahead.before;
  job.aheadLast = ahead.last;
  job.aheadPerFrame = frames > 0 ? (ahead.room + frames - 1) / frames : 0;

  for (int32_t chunkStart = first; chunkStart < n; chunkStart += kChunk) {
    const int32_t chunkEnd = std::min(n, chunkStart + kChunk);
    for (int32_t i = chunkStart; i < chunkEnd;) {
      // Voices starting here join; then run up to the next start.
      startLanes(i);
      int32_t stop = chunkEnd;
      for (int r = 0; r < rendering; ++r)
        if (start[order[r]] > i && start[order[r]] < stop) stop = start[order[r]];
      job.terms = terms + (i - chunkStart);
      job.count = stop - i;
      kernel(job);
      i = stop;
    }

    // A voice adds nothing before its start: -0 is the one term that leaves
    // every sum as it is.
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      for (int32_t i = chunkStart; i < std::min(start[j], chunkEnd); ++i)
        for (auto& term : terms[i - chunkStart]) term[j] = -0.0f;
    }
    addTerms(out0, out1, chunkStart, chunkEnd, order, rendering);
  }
  stream.finishAhead({job.aheadOut, job.aheadRoom, job.aheadBefore, job.aheadLast});

  // Back into the voices that took part.
  for (int r = 0; r < rendering; ++r) {
    const int j = order[r];
    DrumVoice& v = *voices[static_cast<size_t>(j)];
    if (loaded & (1 << j)) {
      float* fields[LaneJob::kStateFields] = {&v.oscX,    &v.oscY,     &v.lowOut,  &v.highOut,
                                              &v.bandOut, &v.noiseEnv, &v.toneEnv, &v.modEnv};
      for (int k = 0; k < LaneJob::kStateFields; ++k) *fields[k] = job.state[k][j];
      // The last half-step's notch output.
      v.notchOut = v.highOut + v.lowOut;
    }
    v.endBlock();
  }
  return true;
}

// Sums one chunk's terms into the outputs: per frame, voice 1's first and
// second half-step, then voice 2's, and so on. Four frames at a time, the
// terms are turned from rows of lanes into rows of frames.
void DrumLaneRenderer::addTerms(float* out0, float* out1, int32_t chunkStart, int32_t chunkEnd, const int* order,
                                int rendering) {
  using F = Sse2Lanes::F;
  int32_t i = chunkStart;
  // With one or two voices the terms are cheaper to pick one by one.
  const int32_t turnedEnd = rendering > 2 ? chunkEnd : chunkStart;
  for (; i + 4 <= turnedEnd; i += 4) {
    F byVoice[LaneJob::kTerms][kNumVoices];
    const int row = i - chunkStart;
    for (int t = 0; t < LaneJob::kTerms; ++t)
      for (int g = 0; g < kNumVoices / 4; ++g) {
        F r0 = _mm_loadu_ps(&terms[row][t][4 * g]);
        F r1 = _mm_loadu_ps(&terms[row + 1][t][4 * g]);
        F r2 = _mm_loadu_ps(&terms[row + 2][t][4 * g]);
        F r3 = _mm_loadu_ps(&terms[row + 3][t][4 * g]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        byVoice[t][4 * g] = r0;
        byVoice[t][4 * g + 1] = r1;
        byVoice[t][4 * g + 2] = r2;
        byVoice[t][4 * g + 3] = r3;
      }
    F sum0 = _mm_loadu_ps(out0 + i);
    F sum1 = _mm_loadu_ps(out1 + i);
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      sum0 = _mm_add_ps(_mm_add_ps(sum0, byVoice[0][j]), byVoice[1][j]);
      sum1 = _mm_add_ps(_mm_add_ps(sum1, byVoice[2][j]), byVoice[3][j]);
    }
    _mm_storeu_ps(out0 + i, sum0);
    _mm_storeu_ps(out1 + i, sum1);
  }
  for (; i < chunkEnd; ++i) {
    const float(&frameTerms)[LaneJob::kTerms][kNumVoices] = terms[i - chunkStart];
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      out0[i] += frameTerms[0][j];
      out0[i] += frameTerms[1][j];
      out1[i] += frameTerms[2][j];
      out1[i] += frameTerms[3][j];
    }
  }
}
