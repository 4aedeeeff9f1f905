// Compiled for AVX (see CMakeLists.txt); runs only where
// laneKernelAvxAvailable() said yes.
#include "AvxLanes.h"
#include "Drum2LaneKernels.h"
#include "LaneKernel.h"

void runDrum2LanesAvx(LaneJob& job) {
  LaneKernel<AvxLanes, Drum2LaneVoice>::runAll(job);
}
