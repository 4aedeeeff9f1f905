#include "Drum2LaneKernels.h"
#include "trommex/LaneKernel.h"
#include "trommex/Sse2Lanes.h"

void runDrum2LanesSse2(LaneJob& job) {
  LaneKernel<Sse2Lanes, Drum2LaneVoice>::runAll(job);
}
