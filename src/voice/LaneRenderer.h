// Renders an engine's voices side by side: voice k is lane k of the lane
// kernel's vectors, so one pass over the block runs all of them. Each lane
// computes exactly what the voice's own render computes for it, operation
// for operation, and every output receives the voices' terms in the order
// the voices render one after another, so every sample has the same bits.
// The noise each voice draws comes from its own stretch of the engine's
// sequence, as when voice 1 draws its whole block first, then voice 2 and so
// on.
//
// The instrument's renderer (DrumLaneRenderer, Drum2LaneRenderer) derives
// from this and says what differs:
//   Instrument::kTermsPerOutput  terms a voice adds into each output per
//                                frame, summed in term order
//   Instrument::levels(voice)    the voice's levels and output shares for
//                                one block
//   Instrument::lanesStored(voice)  after the voice's state came back from
//                                the lanes
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>

#include "FourLanes.h"
#include "LaneJob.h"
#include "LaneKernelChoice.h"
#include "NoiseStream.h"

template <class Instrument, class Voice, int kVoices>
class LaneRenderer {
 public:
  static_assert(kVoices <= LaneJob::kLanes);
  using Voices = std::array<std::unique_ptr<Voice>, kVoices>;
  using Kernel = void (*)(LaneJob&);

  LaneRenderer(const LaneRenderer&) = delete;
  LaneRenderer& operator=(const LaneRenderer&) = delete;

  /// Makes room for blocks of up to `frames` frames. Allocates: call it
  /// before audio runs. False without the memory (the old room stays).
  bool reserve(int32_t frames) {
    if (frames <= maxFrames) return true;
    // Every voice draws two values per frame.
    if (!stream.reserve(2 * kVoices * frames)) return false;
    std::unique_ptr<uint32_t[]> silent(new (std::nothrow) uint32_t[2 * static_cast<size_t>(frames) + 2]());
    if (!silent) return false;
    silentStates = std::move(silent);
    maxFrames = frames;
    return true;
  }
  int32_t capacity() const { return maxFrames; }

  /// Eight lanes at a time (AVX) where the processor has it, else four at a
  /// time (SSE2, or NEON on AArch64, which has no wide kernel); all give the
  /// same bits. Tests choose the narrow one too.
  void useWideKernel(bool wide) { kernel = wide && wideKernel && laneKernelAvxAvailable() ? wideKernel : narrowKernel; }
  bool usesWideKernel() const { return kernel == wideKernel; }

  /// Frames of one pass of the lane loop: the lanes' terms for that many
  /// frames wait in a small buffer before they are summed into the outputs.
  static constexpr int32_t kChunk = 64;

 protected:
  /// What a voice's block reads besides its envelopes' constants.
  struct Levels {
    float toneVol, noiseVol, crush, outVol;
    float gain0, gain1;  // shares of the two outputs
    float send;          // share of the reverb send (where there is one)
  };

  /// narrow: the SSE2 (NEON) kernel; wide: the AVX one, or none.
  LaneRenderer(Voices& voices, NoiseGenerator& noise, Kernel narrow, Kernel wide)
      : voices(voices), stream(noise), narrowKernel(narrow), wideKernel(wide) {
    useWideKernel(true);
  }
  ~LaneRenderer() = default;

  /// Adds every voice into the first `targets` outputs for one block of n
  /// frames, voices 1 to kVoices in order. A voice with a pair in `own`
  /// (own[voice][0] not null; own itself may be null) adds its first two
  /// outputs' terms there instead; the rest (a reverb send) it adds into
  /// `outputs` like every voice. Voices whose bit is set in `skip` are left
  /// out. Returns false, having touched nothing, when n is larger than
  /// capacity() or the first two outputs overlap.
  bool renderLanes(int32_t n, float* const* outputs, int targets, float* const (*own)[2] = nullptr, unsigned skip = 0);

 private:
  template <int kShare, bool kRouted>
  void addTerms(int32_t chunkStart, int32_t chunkEnd, const int* order, int rendering, float* const* outputs,
                int targets);

  Voices& voices;
  NoiseStream stream;
  Kernel kernel = nullptr;
  int32_t maxFrames = 0;
  // Noise states read by lanes that render nothing yet: all zero.
  std::unique_ptr<uint32_t[]> silentStates;

  // terms[frame][term][lane] of one chunk.
  float terms[kChunk][LaneJob::kTerms][LaneJob::kLanes];
  // Where each voice's terms go in the block being rendered.
  float* destination[kVoices][LaneJob::kTerms];
  // The SSE2 and the AVX kernel (after the terms, which keep the
  // place in the object the kernels' stores were measured with).
  Kernel narrowKernel;
  Kernel wideKernel;
};

template <class Instrument, class Voice, int kVoices>
bool LaneRenderer<Instrument, Voice, kVoices>::renderLanes(int32_t n, float* const* outputs, int targets,
                                                           float* const (*own)[2], unsigned skip) {
  // The outputs receive their terms one output at a time: they must not
  // overlap, as the voices' own render would add into them alternately.
  float* const out0 = outputs[0];
  float* const out1 = outputs[1];
  if (n <= 0 || n > maxFrames || (out0 < out1 + n && out1 < out0 + n)) return false;
  // An idle engine costs one test per voice.
  bool anyActive = false;
  for (int j = 0; j < kVoices; ++j)
    anyActive = anyActive || (voices[static_cast<size_t>(j)]->active && !(skip >> j & 1));
  if (!anyActive) return true;

  bool routed = false;
  for (int j = 0; j < kVoices; ++j) {
    const bool ownPair = own && own[j][0] && own[j][1];
    routed = routed || ownPair;
    for (int o = 0; o < targets; ++o) destination[j][o] = ownPair && o < 2 ? own[j][o] : outputs[o];
  }

  LaneJob job{};
  int32_t start[kVoices];
  int order[kVoices];  // the voices that render, in order
  int rendering = 0;
  int32_t first = n;
  int32_t draws = 0;
  for (int j = 0; j < kVoices; ++j) {
    if (skip >> j & 1) {
      start[j] = -1;
      continue;
    }
    start[j] = voices[static_cast<size_t>(j)]->beginBlock(n);
    if (start[j] < 0) continue;
    order[rendering++] = j;
    first = std::min(first, start[j]);
    draws += 2 * (n - start[j]);
  }
  if (rendering == 0) return true;

  // Voice j runs in lane j; a voice rendering alone runs in lane 0 and adds
  // its terms straight into the outputs (no other voice's come between).
  const bool direct = rendering == 1;
  int lane[kVoices];
  for (int j = 0; j < kVoices; ++j) lane[j] = direct ? 0 : j;
  for (int r = 0; r < rendering; ++r) job.rendering |= 1 << lane[order[r]];
  job.directTargets = direct ? targets : 0;

  // Each voice's stretch of the noise sequence, voice after voice.
  const uint32_t* states = stream.take(draws);
  const uint32_t* segment[kVoices] = {};
  for (int r = 0, offset = 0; r < rendering; ++r) {
    segment[order[r]] = states + offset;
    offset += 2 * (n - start[order[r]]);
  }

  // Block constants. The values the voice reads per half-step or frame are
  // taken once per block: nothing on the audio thread changes them while a
  // block renders, and a change from another thread (a value, or a program
  // change) lands at the next block instead of part-way through one. Lanes
  // that render nothing keep zeros.
  const float on = std::bit_cast<float>(~0u);
  for (int r = 0; r < rendering; ++r) {
    const int j = order[r];
    const Voice& voice = *voices[static_cast<size_t>(j)];
    const typename Voice::BlockConstants block = voice.blockConstants();
    const Levels levels = Instrument::levels(voice);
    const int tap = voice.filterTap.load(std::memory_order_relaxed);
    const bool high = tap == Voice::kHighPass, band = tap == Voice::kBandPass, notch = tap == Voice::kNotch;
    const bool low = !high && !band && !notch;
    // In the order of LaneJob::ConstantField.
    const float values[] = {voice.pitchStep,  block.dm,         block.dt,        block.dn,        block.f,
                            block.q,          levels.toneVol,   levels.noiseVol, levels.crush,    levels.outVol,
                            levels.gain0,     levels.gain1,     levels.send,     low ? on : 0.0f, high ? on : 0.0f,
                            band ? on : 0.0f, notch ? on : 0.0f};
    static_assert(std::size(values) == LaneJob::kConstantFields);
    for (int k = 0; k < LaneJob::kConstantFields; ++k) job.constants[k][lane[j]] = values[k];
  }

  // A lane holds zeros (and reads zero noise states) until its voice starts;
  // then it takes the voice's state and its stretch of noise.
  for (auto& pointer : job.noise) pointer = silentStates.get();
  int loaded = 0;
  auto startLanes = [&](int32_t frame) {
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      if (start[j] != frame) continue;
      const Voice& v = *voices[static_cast<size_t>(j)];
      const float fields[LaneJob::kStateFields] = {v.oscX,    v.oscY,     v.lowOut,  v.highOut,
                                                   v.bandOut, v.noiseEnv, v.toneEnv, v.modEnv};
      for (int k = 0; k < LaneJob::kStateFields; ++k) job.state[k][lane[j]] = fields[k];
      job.noise[lane[j]] = segment[j];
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
      for (int o = 0; o < job.directTargets; ++o) job.direct[o] = destination[order[0]][o] + i;
      job.count = stop - i;
      kernel(job);
      i = stop;
    }
    if (direct) continue;

    // A voice adds nothing before its start: -0 is the one term that leaves
    // every sum as it is.
    for (int r = 0; r < rendering; ++r) {
      const int j = order[r];
      for (int32_t i = chunkStart; i < std::min(start[j], chunkEnd); ++i)
        for (auto& term : terms[i - chunkStart]) term[j] = -0.0f;
    }
    if (routed)
      addTerms<Instrument::kTermsPerOutput, true>(chunkStart, chunkEnd, order, rendering, outputs, targets);
    else
      addTerms<Instrument::kTermsPerOutput, false>(chunkStart, chunkEnd, order, rendering, outputs, targets);
  }
  stream.finishAhead({job.aheadOut, job.aheadRoom, job.aheadBefore, job.aheadLast});

  // Back into the voices that took part.
  for (int r = 0; r < rendering; ++r) {
    const int j = order[r];
    Voice& v = *voices[static_cast<size_t>(j)];
    if (loaded & (1 << j)) {
      float* fields[LaneJob::kStateFields] = {&v.oscX,    &v.oscY,     &v.lowOut,  &v.highOut,
                                              &v.bandOut, &v.noiseEnv, &v.toneEnv, &v.modEnv};
      for (int k = 0; k < LaneJob::kStateFields; ++k) *fields[k] = job.state[k][lane[j]];
      Instrument::lanesStored(v);
    }
    v.endBlock();
  }
  return true;
}

// Sums one chunk's terms into the outputs: output o takes terms
// o kShare .. o kShare + kShare - 1 of voice 1, then those of voice 2, and so
// on. Four frames at a time, the terms are turned from rows of lanes into
// rows of frames. kRouted: some voices play into pairs of their own, each
// summed there on its own (their destination), the others into `outputs`.
template <class Instrument, class Voice, int kVoices>
template <int kShare, bool kRouted>
void LaneRenderer<Instrument, Voice, kVoices>::addTerms(int32_t chunkStart, int32_t chunkEnd, const int* order,
                                                        int rendering, float* const* outputs, int targets) {
  using L = FourLanes;
  using F = L::F;
  int32_t i = chunkStart;
  // With one or two voices the terms are cheaper to pick one by one.
  const int32_t turnedEnd = rendering > 2 ? chunkEnd : chunkStart;
  for (; i + 4 <= turnedEnd; i += 4) {
    const int row = i - chunkStart;
    F byVoice[LaneJob::kTerms][LaneJob::kLanes];
    for (int t = 0; t < kShare * targets; ++t)
      for (int g = 0; g < LaneJob::kLanes / 4; ++g) {
        F r0 = L::load(&terms[row][t][4 * g]);
        F r1 = L::load(&terms[row + 1][t][4 * g]);
        F r2 = L::load(&terms[row + 2][t][4 * g]);
        F r3 = L::load(&terms[row + 3][t][4 * g]);
        L::transpose(r0, r1, r2, r3);
        byVoice[t][4 * g] = r0;
        byVoice[t][4 * g + 1] = r1;
        byVoice[t][4 * g + 2] = r2;
        byVoice[t][4 * g + 3] = r3;
      }
    for (int o = 0; o < targets; ++o) {
      F sum = L::load(outputs[o] + i);
      for (int r = 0; r < rendering; ++r) {
        const int j = order[r];
        if (kRouted && destination[j][o] != outputs[o]) {
          F own = L::load(destination[j][o] + i);
          for (int s = 0; s < kShare; ++s) own = L::add(own, byVoice[o * kShare + s][j]);
          L::store(destination[j][o] + i, own);
          continue;
        }
        for (int s = 0; s < kShare; ++s) sum = L::add(sum, byVoice[o * kShare + s][j]);
      }
      L::store(outputs[o] + i, sum);
    }
  }
  for (; i < chunkEnd; ++i)
    for (int o = 0; o < targets; ++o)
      for (int r = 0; r < rendering; ++r) {
        float* const out = kRouted ? destination[order[r]][o] : outputs[o];
        for (int s = 0; s < kShare; ++s) out[i] += terms[i - chunkStart][o * kShare + s][order[r]];
      }
}
