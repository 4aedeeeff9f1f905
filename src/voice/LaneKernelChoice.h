// Which lane kernels this processor runs.
#pragma once

/// True when the processor and the system run AVX code (the system saves
/// the wide registers); the engines then use their AVX kernels.
/// (Never on other processors.)
inline bool laneKernelAvxAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}
