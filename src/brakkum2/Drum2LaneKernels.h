// Brakkum2's voices in vector lanes (trommex/LaneKernel.h): its voice, and the
// kernels in SSE2 (x86; pairs of four-lane vectors) or NEON (AArch64, the same) and AVX
// (eight-lane vectors, compiled for it and chosen at run time where the
// processor has it).
#pragma once

#include "LaneJob.h"

struct Drum2LaneVoice {
  // oscX is heard, the first half-step adds t|t|, the crusher works on the
  // filter output; a frame gives (1 - Pan)(vA + vB) and Pan (vA + vB) as two
  // products summed, and the reverb send times each.
  static constexpr bool kHearsOscY = false;
  static constexpr bool kShapeKeepsSign = true;
  static constexpr bool kCrushesInput = false;
  static constexpr bool kTermsPerHalfStep = false;
};

#if defined(__aarch64__)
void runDrum2LanesNeon(LaneJob& job);
#else
void runDrum2LanesSse2(LaneJob& job);
void runDrum2LanesAvx(LaneJob& job);
#endif
