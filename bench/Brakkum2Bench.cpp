// Brakkum2's engine on its own: one voice sounding, all six sounding for the
// whole run, no voice sounding, and the reverb alone on a dry drum signal,
// in blocks of 32, 128 and 512 frames at 44.1 kHz. Every engine run includes
// the reverb, as the plug-in does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchCounters.h"
#include "Brakkum2Config.h"
#include "Drum2Engine.h"
#include "FactoryPrograms.h"
#include "ProgramBank.h"
#include "Reverb.h"
#include "ReverbTuning.h"

using namespace brakkum2;

namespace {

constexpr double kRate = 44100.0;
constexpr int kFramesPerIteration = 8192;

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
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  FrameCounter counter(state);
  for (auto _ : state) {
    for (int done = 0; done < kFramesPerIteration; done += block) {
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

// The reverb alone, fed the dry sends of six held voices (recorded once).
void ReverbAlone(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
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
  std::vector<float> in0(static_cast<size_t>(block)), in1(static_cast<size_t>(block));
  FrameCounter counter(state);
  for (auto _ : state) {
    for (int done = 0; done < kFramesPerIteration; done += block) {
      // The engine runs the reverb in place on its send buffers.
      std::copy_n(dry0.begin() + done, block, in0.begin());
      std::copy_n(dry1.begin() + done, block, in1.begin());
      reverb.processBlock(in0.data(), in1.data(), in0.data(), in1.data(), block, 1);
      benchmark::DoNotOptimize(in0.data());
      benchmark::DoNotOptimize(in1.data());
    }
  }
  counter.report(kFramesPerIteration);
  for (float sample : in0)
    if (!std::isfinite(sample)) state.SkipWithError("the output went non-finite");
}

BENCHMARK(OneVoice)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(AllVoices)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(Idle)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(ReverbAlone)->Arg(32)->Arg(128)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
