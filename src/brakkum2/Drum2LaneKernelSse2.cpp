#include "Drum2LaneKernels.h"
#include "Sse2LaneKernel.h"

void runDrum2LanesSse2(LaneJob& job) {
  runSse2LaneKernel<Drum2LaneVoice>(job);
}
