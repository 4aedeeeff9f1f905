#include "DrumLaneKernels.h"
#include "Sse2LaneKernel.h"

void runDrumLanesSse2(LaneJob& job) {
  runSse2LaneKernel<DrumLaneVoice>(job);
}
