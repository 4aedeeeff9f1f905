// Trommex's engine on its own, built once per build (per-note and fixed-note):
// one voice sounding, all eight sounding for the whole run (on the main pair,
// and each on a pair of its own), and no voice sounding, in blocks of 32,
// 128 and 512 frames at 44.1 kHz.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DrumEngine.h"
#include "EngineRun.h"
#include "TrommexConfig.h"

using namespace trommex;

namespace {

// Every decay at 1: the envelopes hold, so no voice ever falls silent.
void holdEnvelopes(DrumEngine& engine, int voice) {
  for (int slot : {kModRate, kToneRelease, kNoiseRelease}) {
    engine.params[voice * kSlotsPerVoice + slot] = 1.0f;
    engine.parameterUpdated(voice * kSlotsPerVoice + slot);
  }
}

// wide: the AVX kernel where the processor has it; else the SSE2 one every
// x86 processor runs. oneByOne: voice by voice, the plain form the lanes are
// held to.
void renderRun(benchmark::State& state, int sounding, bool wide = true, bool oneByOne = false) {
  DrumEngine engine(kRate);
  engine.useWideLanes(wide);
  engine.parameterUpdated(100);
  for (int v = 0; v < sounding; ++v) {
    holdEnvelopes(engine, v);
    engine.voice(v).trigger(0, 1.0f);
  }
  timeBlocks(state, [&](float* left, float* right, int frames, int /*done*/) {
    // The plug-in zeroes its outputs before the engine adds into them.
    std::memset(left, 0, sizeof(float) * static_cast<size_t>(frames));
    std::memset(right, 0, sizeof(float) * static_cast<size_t>(frames));
    if (oneByOne)
      engine.renderVoices(left, right, frames);
    else
      engine.renderBlock(left, right, frames);
  });
  checkStillSounding(state, engine, sounding);
}

// All eight voices sounding, each on a pair of its own (the separate
// outputs), every pair zeroed per block as the instrument zeroes it: to set
// beside AllVoices, the same voices on the main pair.
void AllVoicesApart(benchmark::State& state) {
  DrumEngine engine(kRate);
  engine.parameterUpdated(100);
  const auto frames = static_cast<size_t>(state.range(0));
  std::vector<float> pairs(2 * kNumVoices * frames);
  float* own[kNumVoices][2];
  for (int v = 0; v < kNumVoices; ++v) {
    own[v][0] = pairs.data() + (2 * v) * frames;
    own[v][1] = pairs.data() + (2 * v + 1) * frames;
    holdEnvelopes(engine, v);
    engine.voice(v).trigger(0, 1.0f);
  }
  timeBlocks(state, [&](float* left, float* right, int n, int /*done*/) {
    std::memset(left, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(right, 0, sizeof(float) * static_cast<size_t>(n));
    std::fill(pairs.begin(), pairs.end(), 0.0f);
    engine.renderRouted(left, right, own, n);
    benchmark::DoNotOptimize(pairs.data());
  });
  checkStillSounding(state, engine, kNumVoices);
}

void OneVoiceSse2(benchmark::State& state) {
  renderRun(state, 1, false);
}
void AllVoicesSse2(benchmark::State& state) {
  renderRun(state, kNumVoices, false);
}
void AllVoicesOneByOne(benchmark::State& state) {
  renderRun(state, kNumVoices, true, true);
}

[[maybe_unused]] const bool kVoiceRuns =
    registerVoiceRuns([](benchmark::State& state, int sounding) { renderRun(state, sounding); }, kNumVoices);
BENCHMARK(OneVoiceSse2)->Arg(512);
BENCHMARK(AllVoicesSse2)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(AllVoicesOneByOne)->Arg(512);
BENCHMARK(AllVoicesApart)->Arg(32)->Arg(128)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
