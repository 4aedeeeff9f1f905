#include "DrumLaneKernels.h"
#include "LaneKernel.h"
#include "Sse2Lanes.h"
#include "Sse2PairLanes.h"

void runDrumLanesSse2(LaneJob& job) {
  if (Sse2PairLanes::worthPairing(job))
    LaneKernel<Sse2PairLanes, DrumLaneVoice>::runAll(job);
  else
    LaneKernel<Sse2Lanes, DrumLaneVoice>::runAll(job);
}
