// Renders Trommex's eight voices side by side: voice k is lane k of two
// four-lane vectors, so one pass over the block runs all of them. Each lane
// computes exactly what DrumVoice::render computes for its voice, operation
// for operation, and the outputs receive the voices' terms in the order the
// voices render one after another (voice 1's two half-steps, then voice
// 2's, ...), so every output sample has the same bits. The noise each voice
// draws comes from its own stretch of the engine's sequence, as when voice 1
// draws its whole block first, then voice 2 and so on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "DrumVoice.h"
#include "LaneJob.h"
#include "NoiseStream.h"
#include "TrommexConfig.h"

class DrumLaneRenderer {
 public:
  using Voices = std::array<std::unique_ptr<DrumVoice>, trommex::kNumVoices>;

  DrumLaneRenderer(Voices& voices, NoiseGenerator& noise);
  DrumLaneRenderer(const DrumLaneRenderer&) = delete;
  DrumLaneRenderer& operator=(const DrumLaneRenderer&) = delete;

  /// Makes room for blocks of up to `frames` frames. Allocates: call it
  /// before audio runs. False without the memory (the old room stays).
  bool reserve(int32_t frames);
  int32_t capacity() const { return maxFrames; }

  /// Adds every voice into both outputs for one block of n frames, as the
  /// voices' own render would, voices 1 to 8 in order. Returns false, having
  /// touched nothing, when n is larger than capacity().
  bool render(float* out0, float* out1, int32_t n);

  /// Eight lanes at a time (AVX) where the processor has it, else four at a
  /// time (SSE2); both give the same bits. Tests choose the narrow one too.
  void useWideKernel(bool wide);
  bool usesWideKernel() const;

  /// Frames of one pass of the lane loop: the lanes' terms for that many
  /// frames wait in a small buffer before they are summed into the outputs.
  static constexpr int32_t kChunk = 64;

 private:
  void addTerms(float* out0, float* out1, int32_t chunkStart, int32_t chunkEnd, const int* order, int rendering);

  Voices& voices;
  NoiseStream stream;
  void (*kernel)(LaneJob&);
  int32_t maxFrames = 0;
  // Noise states read by lanes that render nothing yet: all zero.
  std::unique_ptr<uint32_t[]> silentStates;
  // terms[frame][term][lane] of one chunk: Pan v and (1 - Pan) v of both
  // half-steps.
  float terms[kChunk][LaneJob::kTerms][LaneJob::kLanes];
};
