// The timing loop of every engine benchmark: kFramesPerIteration frames an
// iteration in blocks of state.range(0) frames at 44.1 kHz, the frame counters
// reported afterwards, and the run failed when the output went non-finite or
// a voice meant to sound throughout fell silent.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "BenchCounters.h"

constexpr double kRate = 44100.0;
constexpr int kFramesPerIteration = 8192;

// Calls renderBlock(left, right, frames, done) for each block of every
// iteration, done being the frames of the iteration before this block.
template <class RenderBlock>
void timeBlocks(benchmark::State& state, RenderBlock&& renderBlock) {
  const int block = static_cast<int>(state.range(0));
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  FrameCounter counter(state);
  for (auto _ : state) {
    for (int done = 0; done < kFramesPerIteration; done += block) {
      renderBlock(left.data(), right.data(), block, done);
      benchmark::DoNotOptimize(left.data());
      benchmark::DoNotOptimize(right.data());
    }
  }
  counter.report(kFramesPerIteration);
  for (float sample : left)
    if (!std::isfinite(sample)) state.SkipWithError("the output went non-finite");
}

// Registers OneVoice, AllVoices and Idle, each in blocks of 32, 128 and 512
// frames: renderRun(state, sounding) with one voice sounding, all numVoices,
// and none. Returns true, for a namespace-scope initializer.
template <class RenderRun>
bool registerVoiceRuns(RenderRun renderRun, int numVoices) {
  const std::pair<const char*, int> runs[] = {{"OneVoice", 1}, {"AllVoices", numVoices}, {"Idle", 0}};
  for (const auto& [name, sounding] : runs)
    benchmark::RegisterBenchmark(name, [renderRun, sounding](benchmark::State& state) { renderRun(state, sounding); })
        ->Arg(32)
        ->Arg(128)
        ->Arg(512);
  return true;
}

// Fails the run when any of the engine's first `sounding` voices is silent.
template <class Engine>
void checkStillSounding(benchmark::State& state, Engine& engine, int sounding) {
  for (int v = 0; v < sounding; ++v)
    if (!engine.voice(v).isActive()) state.SkipWithError("a held voice fell silent");
}
