// Trommex's side-by-side rendering against its voices rendered one after
// another (DrumVoice::render, held to the plain reference voice by the
// Trommex tests): every output sample, every voice's state and the noise
// state must agree in every bit, whatever the block size, start delays,
// retriggers and value changes. Built for both builds.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Dice.h"
#include "DrumEngine.h"
#include "NoiseGenerator.h"
#include "NoiseStream.h"
#include "TrommexConfig.h"

using namespace trommex;

namespace {

bool sameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Voice values that keep notes short enough to end inside a run, on every
// filter output, with crush, pan and levels across their range. The kernels
// take shortcuts when no lane crushes (style bit 1) or every lane listens to
// the low- or high-pass output (style bit 2).
void randomVoices(float* params, Dice& dice, int style) {
  for (int v = 0; v < kNumVoices; ++v) {
    float* p = params + v * kSlotsPerVoice;
    p[kPitch] = 0.05f + 0.4f * dice.unit();
    p[kModAmt] = dice.unit();
    p[kModRate] = dice.unit();
    p[kToneRelease] = 0.2f + 0.7f * dice.unit();
    p[kToneVol] = dice.unit();
    p[kFilter] = 0.1f * static_cast<float>(dice.below(4));
    p[kCut] = 0.05f + 0.8f * dice.unit();
    p[kRes] = dice.unit();
    p[kNoiseRelease] = 0.2f + 0.7f * dice.unit();
    p[kNoiseVol] = dice.unit();
    p[kPan] = dice.unit();
    p[kCrush] = dice.below(3) == 0 ? 0.0f : dice.unit();
    p[kOutVol] = dice.unit();
    if (style & 1) p[kCrush] = 0.0f;
    if (style & 2) p[kFilter] = 0.1f * static_cast<float>(dice.below(2));
  }
}

// Which lane kernel the side-by-side engine runs: SSE2 (every processor;
// two four-lane vectors, or one where one half holds every voice) or AVX
// (one eight-lane vector, where the processor has it).
enum class Kernel { sse2, avx };

struct Pair {
  explicit Pair(double rate, Kernel kernel = Kernel::sse2) : lanes(rate), plain(rate) {
    lanes.useWideLanes(kernel == Kernel::avx);
  }
  DrumEngine lanes;  // renderBlock: side by side
  DrumEngine plain;  // renderVoices: one voice after another
};

// The kernels this processor runs.
std::vector<Kernel> kernels() {
  DrumEngine probe(44100.0);
  probe.useWideLanes(true);
  if (probe.usesWideLanes()) return {Kernel::sse2, Kernel::avx};
  return {Kernel::sse2};
}

std::string nameOf(Kernel kernel) {
  return kernel == Kernel::avx ? "AVX kernel" : "SSE2 kernel";
}

void setBoth(Pair& pair, int index, float value) {
  pair.lanes.params[index] = value;
  pair.plain.params[index] = value;
  pair.lanes.parameterUpdated(index);
  pair.plain.parameterUpdated(index);
}

// Renders one block both ways from the same output contents and compares.
// The engine adds into what the outputs hold: they start non-zero, so the
// order in which terms are summed shows.
void expectSameBlock(Pair& pair, int n, const std::string& where) {
  std::vector<float> a0(static_cast<size_t>(n)), a1(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    a0[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i % 7) - 0.003f;
    a1[static_cast<size_t>(i)] = 0.3f - 0.01f * static_cast<float>(i % 13);
  }
  std::vector<float> b0 = a0, b1 = a1;
  pair.lanes.renderBlock(a0.data(), a1.data(), n);
  pair.plain.renderVoices(b0.data(), b1.data(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(sameBits(a0[static_cast<size_t>(i)], b0[static_cast<size_t>(i)]) &&
                sameBits(a1[static_cast<size_t>(i)], b1[static_cast<size_t>(i)]))
        << where << ", frame " << i << ": (" << a0[static_cast<size_t>(i)] << ", " << a1[static_cast<size_t>(i)]
        << ") side by side, (" << b0[static_cast<size_t>(i)] << ", " << b1[static_cast<size_t>(i)]
        << ") voice by voice";
  }
  ASSERT_EQ(pair.lanes.noiseGenerator().state(), pair.plain.noiseGenerator().state()) << where;
  for (int v = 0; v < kNumVoices; ++v) {
    DrumVoice& a = pair.lanes.voice(v);
    DrumVoice& b = pair.plain.voice(v);
    ASSERT_EQ(a.isActive(), b.isActive()) << where << ", voice " << v + 1;
    ASSERT_EQ(a.isPending(), b.isPending()) << where << ", voice " << v + 1;
    ASSERT_EQ(a.getStartDelay(), b.getStartDelay()) << where << ", voice " << v + 1;
    ASSERT_TRUE(sameBits(a.getToneEnv(), b.getToneEnv()) && sameBits(a.getNoiseEnv(), b.getNoiseEnv()))
        << where << ", voice " << v + 1;
  }
}

// A run of blocks of one size with notes (start delays inside and beyond the
// block, retriggers of sounding voices) and value changes between blocks.
void playRun(int block, uint32_t seed, double rate, Kernel kernel) {
  SCOPED_TRACE(nameOf(kernel) + ", blocks of " + std::to_string(block) + ", seed " + std::to_string(seed));
  Pair pair(rate, kernel);
  Dice dice(seed);
  randomVoices(pair.lanes.params, dice, static_cast<int>(seed % 4));
  std::copy(pair.lanes.params, pair.lanes.params + kNumParams, pair.plain.params);
  pair.lanes.parameterUpdated(100);
  pair.plain.parameterUpdated(100);
  ASSERT_TRUE(pair.lanes.reserveFrames(block));
  ASSERT_GE(pair.lanes.reservedFrames(), block) << "the side-by-side path must be the one under test";

  const int frames = std::max(3 * block, 6000);
  for (int done = 0, count = 0; done < frames; done += block, ++count) {
    // Notes: all eight at once now and then, else a few.
    const int notes = dice.below(6) == 0 ? kNumVoices : dice.below(3);
    for (int k = 0; k < notes; ++k) {
      const int v = notes == kNumVoices ? k : dice.below(kNumVoices);
      const int32_t delay = dice.below(4) == 0 ? 0 : dice.below(2 * block + 2);
      const float velocity = static_cast<float>(1 + dice.below(127)) / 127.0f;
      pair.lanes.voice(v).trigger(delay, velocity);
      pair.plain.voice(v).trigger(delay, velocity);
    }
    if (dice.below(4) == 0) {
      // A value change between blocks: filter choice, cut, pan or a level.
      const int v = dice.below(kNumVoices);
      const int slots[] = {kFilter, kCut, kRes, kPan, kCrush, kOutVol, kToneVol, kNoiseVol, kToneRelease};
      const int slot = slots[dice.below(9)];
      const float value = slot == kFilter ? 0.1f * static_cast<float>(dice.below(4)) : dice.unit();
      setBoth(pair, v * kSlotsPerVoice + slot, value);
    }
    expectSameBlock(pair, block, "block " + std::to_string(count));
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(TrommexLanes, EveryBlockSizeMatchesVoiceByVoiceRendering) {
  for (Kernel kernel : kernels())
    for (int block : {1, 7, 128, 4096})
      for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        playRun(block, seed, 44100.0, kernel);
        if (HasFatalFailure()) return;
      }
}

TEST(TrommexLanes, OtherRatesAndOddBlocks) {
  for (Kernel kernel : kernels())
    for (int block : {2, 3, 33, 100, 1000})
      for (double rate : {22050.0, 48000.0, 96000.0}) {
        playRun(block, static_cast<uint32_t>(block * 7 + static_cast<int>(rate)), rate, kernel);
        if (HasFatalFailure()) return;
      }
}

// Every voice held (decays at 1) and restarted at the same frame, the case
// the benchmarks time.
void expectHeldVoicesMatch(Kernel kernel) {
  Pair pair(44100.0, kernel);
  for (int v = 0; v < kNumVoices; ++v)
    for (int slot : {kModRate, kToneRelease, kNoiseRelease}) setBoth(pair, v * kSlotsPerVoice + slot, 1.0f);
  for (int round = 0; round < 6; ++round) {
    for (int v = 0; v < kNumVoices; ++v) {
      pair.lanes.voice(v).trigger(round * 37, 1.0f);
      pair.plain.voice(v).trigger(round * 37, 1.0f);
    }
    for (int b = 0; b < 4; ++b) {
      expectSameBlock(pair, 512, "round " + std::to_string(round) + ", block " + std::to_string(b));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  for (int v = 0; v < kNumVoices; ++v) EXPECT_TRUE(pair.lanes.voice(v).isActive());
}

TEST(TrommexLanes, AllVoicesHeldAndRetriggeredTogether) {
  for (Kernel kernel : kernels()) {
    SCOPED_TRACE(nameOf(kernel));
    expectHeldVoicesMatch(kernel);
    if (HasFatalFailure()) return;
  }
}

// Values far outside 0..1 (the crusher's out-of-range lanes, infinities and
// NaN in the filters) give the same bits both ways too.
void expectFarOutOfRangeMatch(Kernel kernel, bool crushing) {
  Pair pair(44100.0, kernel);
  const float values[] = {40.0f, -3.0f, 1e6f, 1e12f, -1e9f, 7.5f};
  Dice dice(99);
  for (int v = 0; v < kNumVoices; ++v) {
    setBoth(pair, v * kSlotsPerVoice + kCrush, !crushing ? 0.0f : v % 2 ? 1.0f : 0.5f);
    setBoth(pair, v * kSlotsPerVoice + kFilter, 0.1f * static_cast<float>(v % 4));
    setBoth(pair, v * kSlotsPerVoice + kOutVol, values[dice.below(6)]);
    setBoth(pair, v * kSlotsPerVoice + kToneVol, values[dice.below(6)]);
    setBoth(pair, v * kSlotsPerVoice + kNoiseVol, values[dice.below(6)]);
    setBoth(pair, v * kSlotsPerVoice + kCut, v < 4 ? 1.9f : 0.5f);
  }
  for (int v = 0; v < kNumVoices; ++v) {
    pair.lanes.voice(v).trigger(v * 3, 1.0f);
    pair.plain.voice(v).trigger(v * 3, 1.0f);
  }
  for (int b = 0; b < 40; ++b) {
    expectSameBlock(pair, 64, "block " + std::to_string(b));
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(TrommexLanes, ValuesFarOutOfRange) {
  for (Kernel kernel : kernels()) {
    for (bool crushing : {true, false}) {
      SCOPED_TRACE(nameOf(kernel) + (crushing ? ", crushing" : ", no crush"));
      expectFarOutOfRangeMatch(kernel, crushing);
      if (HasFatalFailure()) return;
    }
  }
}

// Noise drawn ahead is the generator's sequence: anything that draws from
// the generator directly in between still sees the values in order.
TEST(TrommexLanes, NoiseDrawnAheadFollowsTheGenerator) {
  Pair pair(44100.0);
  for (int v = 0; v < kNumVoices; ++v) {
    pair.lanes.voice(v).trigger(0, 1.0f);
    pair.plain.voice(v).trigger(0, 1.0f);
  }
  expectSameBlock(pair, 256, "first block");
  // Draw some values past the ones drawn ahead, on both.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(pair.lanes.noiseGenerator().next(), pair.plain.noiseGenerator().next());
  expectSameBlock(pair, 256, "after direct draws");
  // A block longer than the room goes voice by voice, and the next fits again.
  expectSameBlock(pair, DrumEngine::kDefaultReservedFrames + 1, "longer than reserved");
  expectSameBlock(pair, 256, "after the long block");
}

TEST(NoiseSequence, TheShortChainFormulaIsTheGeneratorsStep) {
  // a(s mod 2) - r(s div 2) and a s + 5 (s div 2) modulo 2^32, over the
  // generator's own sequence and over states with every low bit pattern.
  NoiseGenerator noise;
  uint32_t before = NoiseGenerator::kStartSeed;
  uint32_t last = NoiseGenerator::advance(before);
  for (int i = 0; i < 100000; ++i) {
    noise.next();
    const uint32_t expected = i == 0 ? last : NoiseStream::step(before, last);
    ASSERT_EQ(expected, noise.state()) << "step " << i;
  }
  for (uint32_t s : {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
    EXPECT_EQ(NoiseGenerator::advance(s),
              NoiseGenerator::kMultiplier * (s % 2u) - NoiseGenerator::kRemainder * (s / 2u));
}

}  // namespace
