// The AArch64 kernel: the SSE2 kernel's operations, in the same order, on
// NEON vectors.
#include "Drum2LaneKernels.h"
#include "FourLaneKernel.h"
#include "NeonLanes.h"

void runDrum2LanesNeon(LaneJob& job) {
  runFourLaneKernel<NeonLanes, Drum2LaneVoice>(job);
}
