/*
 * Connects Brakkum2's voices to the generic lane renderer. It picks the kernels for the
 * architecture, passes the output and send buffers, and supplies each voice's levels.
 */
#include "Drum2LaneRenderer.h"

#include "Drum2LaneKernels.h"

using namespace brakkum2;

Drum2LaneRenderer::Drum2LaneRenderer(Voices& voices, NoiseGenerator& noise)
#if defined(__aarch64__)
    : LaneRenderer(voices, noise, runDrum2LanesNeon, nullptr){}
#else
    : LaneRenderer(voices, noise, runDrum2LanesSse2, runDrum2LanesAvx) {
}
#endif

      bool Drum2LaneRenderer::render(int32_t n, float* out0, float* out1, float* send0, float* send1,
                                     float* const (*own)[2], unsigned skip) {
  // The send pair counts only when both pointers are set; otherwise just the two outputs are
  // written.
  float* const outputs[] = {out0, out1, send0, send1};
  return renderLanes(n, outputs, send0 && send1 ? 4 : 2, own, skip);
}

Drum2LaneRenderer::Levels Drum2LaneRenderer::levels(const Drum2Voice& voice) {
  // Pan splits into two levels: a pan of 0.25 gives 0.75 for the first output and 0.25 for the
  // second.
  const float pan = voice.param(kPan);
  return {
      voice.param(kToneVolume), voice.param(kNoiseVolume), voice.param(kCrush), voice.param(kVolume), 1.0f - pan, pan,
      voice.param(kReverbSend)};
}
