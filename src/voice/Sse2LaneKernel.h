// The SSE2 kernel of an instrument's voice: eight lanes in one pass as pairs
// of four-lane vectors (Sse2PairLanes) where that pays, else four lanes at a
// time (Sse2Lanes). Include it only in the SSE2 kernel sources.
#pragma once

#include "LaneJob.h"
#include "LaneKernel.h"
#include "Sse2Lanes.h"
#include "Sse2PairLanes.h"

template <class Voice>
void runSse2LaneKernel(LaneJob& job) {
  using Singles = LaneKernel<Sse2Lanes, Voice>;
  using Pairs = LaneKernel<Sse2PairLanes, Voice>;
  // Pairs pay when both halves hold voices whose values allow the same
  // shortcuts. Else one half holds every voice, and single vectors do the
  // same work with half the operations; or one half would do the other's
  // longer work too (measured slower than the halves one after the other).
  // With the eight vector registers of 32-bit x86 the pairs would mostly
  // live in memory: there, the halves always run one after the other.
#if defined(__x86_64__)
  const bool pairs = (job.rendering & 0x0F) != 0 && (job.rendering & 0xF0) != 0 &&
                     Singles::shortcuts(job, 0, 4) == Singles::shortcuts(job, 4, 4);
#else
  const bool pairs = false;
#endif
  if (pairs)
    Pairs::runAll(job);
  else
    Singles::runAll(job);
}
