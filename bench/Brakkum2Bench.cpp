// Brakkum2's engine on its own: one voice sounding, all six sounding for the
// whole run, no voice sounding, and the reverb alone on a dry drum signal,
// in blocks of 32, 128 and 512 frames at 44.1 kHz. Every engine run includes
// the reverb, as the plug-in does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Brakkum2Config.h"
#include "Drum2Engine.h"
#include "EngineRun.h"
#include "FactoryPrograms.h"
#include "ProgramBank.h"
#include "Reverb.h"
#include "ReverbTuning.h"

using namespace brakkum2;

namespace {

// Factory program 1 with every decay at 1, so no voice ever falls silent.
std::unique_ptr<ProgramBank> heldBank() {
  auto bank = std::make_unique<ProgramBank>(kNumPrograms, kNumParams);
  loadFactoryPrograms(*bank);
  float* values = bank->values(0);
  for (int v = 0; v < kNumVoices; ++v)
    for (int slot : {kModRate, kToneDecay, kNoiseDecay}) values[v * kSlotsPerVoice + slot] = 1.0f;
  return bank;
}

void renderRun(benchmark::State& state, int sounding) {
  const int block = static_cast<int>(state.range(0));
  auto bank = heldBank();
  Drum2Engine engine(kRate, bank->values(0));
  engine.selectFilters();
  engine.reserveSendBuffers(block);
  for (int v = 0; v < sounding; ++v) engine.voice(v).trigger(0, 1.0f);
  timeBlocks(state,
             [&](float* left, float* right, int frames, int /*done*/) { engine.renderBlock(left, right, frames); });
  checkStillSounding(state, engine, sounding);
}

// All six voices and the reverb return, each on a pair of its own (the
// separate outputs), the pairs zeroed per block as the instrument zeroes
// them: to set beside AllVoices.
void AllVoicesApart(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  auto bank = heldBank();
  Drum2Engine engine(kRate, bank->values(0));
  engine.selectFilters();
  engine.reserveSendBuffers(block);
  const auto frames = static_cast<size_t>(block);
  std::vector<float> pairs(2 * (kNumVoices + 1) * frames);
  float* own[kNumVoices][2];
  for (int v = 0; v < kNumVoices; ++v) {
    own[v][0] = pairs.data() + (2 * v) * frames;
    own[v][1] = pairs.data() + (2 * v + 1) * frames;
    engine.voice(v).trigger(0, 1.0f);
  }
  float* const wet[2] = {pairs.data() + 2 * kNumVoices * frames, pairs.data() + (2 * kNumVoices + 1) * frames};
  timeBlocks(state, [&](float* left, float* right, int n, int /*done*/) {
    std::fill(pairs.begin(), pairs.end(), 0.0f);
    engine.renderRouted(left, right, own, wet, n);
    benchmark::DoNotOptimize(pairs.data());
  });
  checkStillSounding(state, engine, kNumVoices);
}

// The reverb alone, fed the dry sends of six held voices (recorded once).
void ReverbAlone(benchmark::State& state) {
  auto bank = heldBank();
  for (int v = 0; v < kNumVoices; ++v) bank->values(0)[v * kSlotsPerVoice + kReverbSend] = 0.5f;
  Drum2Engine engine(kRate, bank->values(0));
  engine.selectFilters();
  std::vector<float> dry0(kFramesPerIteration, 0.0f), dry1(kFramesPerIteration, 0.0f);
  for (int v = 0; v < kNumVoices; ++v) engine.voice(v).trigger(0, 1.0f);
  for (int v = 0; v < kNumVoices; ++v)
    engine.voice(v).render(kFramesPerIteration, dry0.data(), dry1.data(), nullptr, nullptr);

  Reverb reverb;
  reverb.setSettings({reverbtuning::kRoomSize, reverbtuning::kDamping, reverbtuning::kWetLevel, reverbtuning::kDryLevel,
                      reverbtuning::kWidth});
  reverb.updateSettings();
  timeBlocks(state, [&](float* left, float* right, int frames, int done) {
    // The engine runs the reverb in place on its send buffers.
    std::copy_n(dry0.begin() + done, frames, left);
    std::copy_n(dry1.begin() + done, frames, right);
    reverb.processBlock(left, right, left, right, frames, 1);
  });
}

[[maybe_unused]] const bool kVoiceRuns = registerVoiceRuns(renderRun, kNumVoices);
BENCHMARK(ReverbAlone)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(AllVoicesApart)->Arg(32)->Arg(128)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
