#include "Drum2LaneKernels.h"
#include "trommex/LaneKernel.h"
#include "trommex/Sse2Lanes.h"
#include "trommex/Sse2PairLanes.h"

void runDrum2LanesSse2(LaneJob& job) {
  if (Sse2PairLanes::worthPairing(job))
    LaneKernel<Sse2PairLanes, Drum2LaneVoice>::runAll(job);
  else
    LaneKernel<Sse2Lanes, Drum2LaneVoice>::runAll(job);
}
