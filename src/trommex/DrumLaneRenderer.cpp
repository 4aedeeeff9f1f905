/*
 * Binds the drum voices to the generic lane renderer: a kernel choice per target, each voice's
 * levels as the lanes read them, and the notch output recomputed once lane state is stored back
 * into a voice.
 */
#include "DrumLaneRenderer.h"

#include "DrumLaneKernels.h"

using namespace trommex;

DrumLaneRenderer::DrumLaneRenderer(Voices& voices, NoiseGenerator& noise)
#if defined(__aarch64__)
    : LaneRenderer(voices, noise, runDrumLanesNeon, nullptr){}
#else
    : LaneRenderer(voices, noise, runDrumLanesSse2, runDrumLanesAvx) {
}
#endif

      bool DrumLaneRenderer::render(float* out0, float* out1, int32_t n, float* const (*own)[2], unsigned skip) {
  float* const outputs[] = {out0, out1};
  return renderLanes(n, outputs, 2, own, skip);
}

DrumLaneRenderer::Levels DrumLaneRenderer::levels(const DrumVoice& voice) {
  // Pan weights out0 and 1 - pan weights out1, as DrumVoice::render does.
  const float pan = voice.param(kPan);
  return {
      voice.param(kToneVol), voice.param(kNoiseVol), voice.param(kCrush), voice.param(kOutVol), pan, 1.0f - pan, 0.0f};
}

void DrumLaneRenderer::lanesStored(DrumVoice& voice) {
  // The last half-step's notch output.
  voice.notchOut = voice.highOut + voice.lowOut;
}
