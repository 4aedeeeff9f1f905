#include "DrumLaneKernels.h"
#include "LaneKernel.h"
#include "Sse2Lanes.h"

void runDrumLanesSse2(LaneJob& job) {
  LaneKernel<Sse2Lanes, DrumLaneVoice>::runAll(job);
}
