// The four-lane kernel of an instrument's voice (Lanes: Sse2Lanes on x86,
// NeonLanes on AArch64): eight lanes in one pass as pairs of four-lane
// vectors (PairLanes) where that pays, else four lanes at a time. Include it
// only in the kernel sources.
#pragma once

#include "LaneJob.h"
#include "LaneKernel.h"
#include "PairLanes.h"

template <class Lanes, class Voice>
void runFourLaneKernel(LaneJob& job) {
  using Singles = LaneKernel<Lanes, Voice>;
  using Pairs = LaneKernel<PairLanes<Lanes>, Voice>;
  // Pairs pay when both halves hold voices whose values allow the same
  // shortcuts. Else one half holds every voice, and single vectors do the
  // same work with half the operations; or one half would do the other's
  // longer work too (measured slower than the halves one after the other).
  // With the eight vector registers of 32-bit x86 the pairs would mostly
  // live in memory: there, the halves always run one after the other.
  // x86-64 has sixteen vector registers and AArch64 thirty-two.
#if defined(__x86_64__) || defined(__aarch64__)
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
