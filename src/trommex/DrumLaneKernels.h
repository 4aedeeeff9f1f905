// Trommex's voices in vector lanes (LaneKernel): the build's voice, and the
// kernels in SSE2 (x86; pairs of four-lane vectors) or NEON (AArch64, the same) and AVX
// (eight-lane vectors, compiled for it and chosen at run time where the
// processor has it).
#pragma once

#include "LaneJob.h"
#include "TrommexConfig.h"

struct DrumLaneVoice {
  // The fixed-note build hears oscY, shapes the first half-step as t|t| and
  // crushes the filter input; the per-note build hears oscX, shapes as t^2
  // and crushes the filter output.
  static constexpr bool kHearsOscY = trommex::kFixedNote;
  static constexpr bool kShapeKeepsSign = trommex::kFixedNote;
  static constexpr bool kCrushesInput = trommex::kFixedNote;
  // Both outputs get Pan v and (1 - Pan) v of each half-step.
  static constexpr bool kTermsPerHalfStep = true;
};

#if defined(__aarch64__)
void runDrumLanesNeon(LaneJob& job);
#else
void runDrumLanesSse2(LaneJob& job);
void runDrumLanesAvx(LaneJob& job);
#endif
