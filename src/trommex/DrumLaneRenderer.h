// Renders Trommex's eight voices side by side (LaneRenderer): voice k is lane
// k of one eight-lane vector (AVX) or of a pair of four-lane ones (SSE2), and both outputs
// receive each voice's two half-steps as terms of their own, voice 1's two
// half-steps, then voice 2's, as when the voices render one after another.
#pragma once

#include <cstdint>

#include "DrumVoice.h"
#include "LaneRenderer.h"
#include "NoiseGenerator.h"
#include "TrommexConfig.h"

class DrumLaneRenderer : public LaneRenderer<DrumLaneRenderer, DrumVoice, trommex::kNumVoices> {
 public:
  DrumLaneRenderer(Voices& voices, NoiseGenerator& noise);

  /// Adds every voice into both outputs for one block of n frames, as the
  /// voices' own render would, voices 1 to 8 in order. Returns false, having
  /// touched nothing, when n is larger than capacity() or the outputs
  /// overlap.
  bool render(float* out0, float* out1, int32_t n, float* const (*own)[2] = nullptr, unsigned skip = 0);

 private:
  friend class LaneRenderer<DrumLaneRenderer, DrumVoice, trommex::kNumVoices>;

  // Per frame, Pan v and (1 - Pan) v of both half-steps: two terms an output.
  static constexpr int kTermsPerOutput = 2;
  static Levels levels(const DrumVoice& voice);
  static void lanesStored(DrumVoice& voice);
};
