// The AArch64 kernel: the SSE2 kernel's operations, in the same order, on
// NEON vectors.
#include "DrumLaneKernels.h"
#include "FourLaneKernel.h"
#include "NeonLanes.h"

void runDrumLanesNeon(LaneJob& job) {
  runFourLaneKernel<NeonLanes, DrumLaneVoice>(job);
}
