// Compiled for AVX (see CMakeLists.txt); runs only where
// laneKernelAvxAvailable() said yes.
#include "AvxLanes.h"
#include "DrumLaneKernels.h"
#include "LaneKernel.h"

void runDrumLanesAvx(LaneJob& job) {
  LaneKernel<AvxLanes, DrumLaneVoice>::runAll(job);
}
