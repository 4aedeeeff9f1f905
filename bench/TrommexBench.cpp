// Trommex's engine on its own, built once per build (per-note and fixed-note):
// one voice sounding, all eight sounding for the whole run, and no voice
// sounding, in blocks of 32, 128 and 512 frames at 44.1 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BenchCounters.h"
#include "DrumEngine.h"
#include "TrommexConfig.h"

using namespace trommex;

namespace {

constexpr double kRate = 44100.0;
constexpr int kFramesPerIteration = 8192;

// Every decay at 1: the envelopes hold, so no voice ever falls silent.
void holdEnvelopes(DrumEngine& engine, int voice) {
  for (int slot : {kModRate, kToneRelease, kNoiseRelease}) {
    engine.params[voice * kSlotsPerVoice + slot] = 1.0f;
    engine.parameterUpdated(voice * kSlotsPerVoice + slot);
  }
}

// wide: the eight-lane kernel (AVX) where the processor has it; else the
// four-lane one every x86 processor runs (SSE2). oneByOne: voice by voice,
// the plain form the lanes are held to.
void renderRun(benchmark::State& state, int sounding, bool wide = true, bool oneByOne = false) {
  const int block = static_cast<int>(state.range(0));
  DrumEngine engine(kRate);
  engine.useWideLanes(wide);
  engine.parameterUpdated(100);
  for (int v = 0; v < sounding; ++v) {
    holdEnvelopes(engine, v);
    engine.voice(v).trigger(0, 1.0f);
  }
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  FrameCounter counter(state);
  for (auto _ : state) {
    for (int done = 0; done < kFramesPerIteration; done += block) {
      // The plug-in zeroes its outputs before the engine adds into them.
      std::memset(left.data(), 0, sizeof(float) * left.size());
      std::memset(right.data(), 0, sizeof(float) * right.size());
      if (oneByOne)
        engine.renderVoices(left.data(), right.data(), block);
      else
        engine.renderBlock(left.data(), right.data(), block);
      benchmark::DoNotOptimize(left.data());
      benchmark::DoNotOptimize(right.data());
    }
  }
  counter.report(kFramesPerIteration);
  for (float sample : left)
    if (!std::isfinite(sample)) state.SkipWithError("the output went non-finite");
  for (int v = 0; v < sounding; ++v)
    if (!engine.voice(v).isActive()) state.SkipWithError("a held voice fell silent");
}

void OneVoice(benchmark::State& state) {
  renderRun(state, 1);
}
void AllVoices(benchmark::State& state) {
  renderRun(state, kNumVoices);
}
void Idle(benchmark::State& state) {
  renderRun(state, 0);
}

void OneVoiceFourLanes(benchmark::State& state) {
  renderRun(state, 1, false);
}
void AllVoicesFourLanes(benchmark::State& state) {
  renderRun(state, kNumVoices, false);
}
void AllVoicesOneByOne(benchmark::State& state) {
  renderRun(state, kNumVoices, true, true);
}

BENCHMARK(OneVoice)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(AllVoices)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(Idle)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(OneVoiceFourLanes)->Arg(512);
BENCHMARK(AllVoicesFourLanes)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(AllVoicesOneByOne)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
