// Compiled for AVX (see CMakeLists.txt); runs only where
// laneKernelAvxAvailable() said yes.
#include "Drum2LaneKernels.h"
#include "trommex/AvxLanes.h"
#include "trommex/LaneKernel.h"

void runDrum2LanesAvx(LaneJob& job) {
  LaneKernel<AvxLanes, Drum2LaneVoice>::runAll(job);
}
