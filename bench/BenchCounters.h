// Counters every engine benchmark reports: processor time per output frame
// and how many times faster than real time at 44.1 kHz that is.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "CpuClock.h"

// Times the benchmark's loop on the processor clock and reports per frame.
class FrameCounter {
 public:
  explicit FrameCounter(benchmark::State& state) : state(state), started(CpuClock::now()) {}

  // Call after the loop with the frames one iteration renders.
  void report(int64_t framesPerIteration) {
    const double seconds = CpuClock::now() - started;
    const double frames = static_cast<double>(framesPerIteration) * static_cast<double>(state.iterations());
    if (frames <= 0.0 || seconds <= 0.0) return;
    state.counters["ns_per_frame"] = seconds / frames * 1e9;
    state.counters["x_realtime_44k1"] = frames / 44100.0 / seconds;
  }

 private:
  benchmark::State& state;
  double started;
};
