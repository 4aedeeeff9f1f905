/*
 * Runs Brakkum2's voice through the shared four-lane kernel, using SSE2 vectors.
 */
#include "Drum2LaneKernels.h"
#include "FourLaneKernel.h"
#include "Sse2Lanes.h"

void runDrum2LanesSse2(LaneJob& job) {
  runFourLaneKernel<Sse2Lanes, Drum2LaneVoice>(job);
}
