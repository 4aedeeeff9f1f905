// Renders Brakkum2's six voices side by side (trommex/LaneRenderer.h): voice
// k is lane k of the vectors (lanes 7 and 8 stay silent), and each output and
// send buffer receives one term a voice per frame, voice 1's, then voice 2's,
// as when the voices render one after another.
#pragma once

#include <cstdint>

#include "Brakkum2Config.h"
#include "Drum2Voice.h"
#include "LaneRenderer.h"
#include "NoiseGenerator.h"

class Drum2LaneRenderer : public LaneRenderer<Drum2LaneRenderer, Drum2Voice, brakkum2::kNumVoices> {
 public:
  Drum2LaneRenderer(Voices& voices, NoiseGenerator& noise);

  /// Adds every voice into both outputs and (unless null) both send buffers
  /// for one block of n frames, as the voices' own render would, voices 1 to
  /// 6 in order. Returns false, having touched nothing, when n is larger
  /// than capacity() or the two outputs overlap.
  bool render(int32_t n, float* out0, float* out1, float* send0, float* send1, float* const (*own)[2] = nullptr,
              unsigned skip = 0);

 private:
  friend class LaneRenderer<Drum2LaneRenderer, Drum2Voice, brakkum2::kNumVoices>;

  // Per frame, the first and second output's share, then the reverb send of
  // each: one term a target.
  static constexpr int kTermsPerOutput = 1;
  static Levels levels(const Drum2Voice& voice);
  static void lanesStored(Drum2Voice&) {}
};
