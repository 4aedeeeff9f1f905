// Renders Brakkum2's six voices side by side: voice k is lane k of the
// vectors (lanes 7 and 8 stay silent), so one pass over the block runs all of
// them. Each lane computes exactly what Drum2Voice::render computes for its
// voice, and the outputs and send buffers receive the voices' terms in the
// order the voices render one after another, so every sample has the same
// bits. The noise each voice draws comes from its own stretch of the
// engine's sequence, as when voice 1 draws its whole block first, then voice
// 2 and so on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Brakkum2Config.h"
#include "Drum2Voice.h"
#include "trommex/LaneJob.h"
#include "trommex/NoiseStream.h"

class Drum2LaneRenderer {
 public:
  using Voices = std::array<std::unique_ptr<Drum2Voice>, brakkum2::kNumVoices>;

  Drum2LaneRenderer(Voices& voices, NoiseGenerator& noise);
  Drum2LaneRenderer(const Drum2LaneRenderer&) = delete;
  Drum2LaneRenderer& operator=(const Drum2LaneRenderer&) = delete;

  /// Makes room for blocks of up to `frames` frames. Allocates: call it
  /// before audio runs. False without the memory (the old room stays).
  bool reserve(int32_t frames);
  int32_t capacity() const { return maxFrames; }

  /// Adds every voice into both outputs and (unless null) both send buffers
  /// for one block of n frames, as the voices' own render would, voices 1 to
  /// 6 in order. Returns false, having touched nothing, when n is larger
  /// than capacity() or the two outputs overlap.
  bool render(int32_t n, float* out0, float* out1, float* send0, float* send1);

  /// Eight lanes at a time (AVX) where the processor has it, else four at a
  /// time (SSE2); both give the same bits. Tests choose the narrow one too.
  void useWideKernel(bool wide);
  bool usesWideKernel() const;

  /// Frames of one pass of the lane loop.
  static constexpr int32_t kChunk = 64;

 private:
  void addTerms(int32_t chunkStart, int32_t chunkEnd, const int* order, int rendering, float* const* outputs,
                int targets);

  Voices& voices;
  NoiseStream stream;
  void (*kernel)(LaneJob&);
  int32_t maxFrames = 0;
  // Noise states read by lanes that render nothing yet: all zero.
  std::unique_ptr<uint32_t[]> silentStates;
  // terms[frame][term][lane] of one chunk: the first and second output's
  // share, then the reverb send of each.
  float terms[kChunk][LaneJob::kTerms][LaneJob::kLanes];
};
