// The four-lane vectors of the target: SSE2 on x86, NEON on AArch64. Code
// outside the lane kernels (the renderer's sums, the reverb) writes its
// vector loops in these operations; each is one IEEE single-precision
// operation per lane, so every target computes the same bits.
#pragma once

#if defined(__aarch64__)
#include "NeonLanes.h"
using FourLanes = NeonLanes;
#else
#include "Sse2Lanes.h"
using FourLanes = Sse2Lanes;
#endif
