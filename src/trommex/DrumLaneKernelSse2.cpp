/*
 * Trommex's lane job through the four-lane kernel on SSE2 vectors.
 */
#include "DrumLaneKernels.h"
#include "FourLaneKernel.h"
#include "Sse2Lanes.h"

void runDrumLanesSse2(LaneJob& job) {
  runFourLaneKernel<Sse2Lanes, DrumLaneVoice>(job);
}
