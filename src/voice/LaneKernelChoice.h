// Which lane kernels this processor runs.
#pragma once

/// True when the processor and the system run AVX code (the system saves
/// the wide registers); the engines then use their AVX kernels.
inline bool laneKernelAvxAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}
