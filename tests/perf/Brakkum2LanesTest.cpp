// Brakkum2's fast path (voices side by side in vector lanes, the reverb a
// stretch of frames at a time, silence skipped) against its plain form
// (voices one after another, the reverb frame by frame) and against the
// scalar model of tests/brakkum2: every sample, every voice's state and the
// noise state agree in every bit, at any block size, with start delays,
// retriggers, program changes and value changes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Brakkum2Config.h"
#include "Dice.h"
#include "Drum2Engine.h"
#include "Drum2Plugin.h"
#include "FactoryPrograms.h"
#include "ProgramBank.h"
#include "ReferenceDrum2.h"
#include "Reverb.h"
#include "ReverbTuning.h"

using namespace brakkum2;

namespace {

// "what n", for traces.
std::string numbered(const std::string& what, int n) {
  return what + ' ' + std::to_string(n);
}

bool sameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

int firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameBits(a[i], b[i])) return static_cast<int>(i);
  return -1;
}

enum class Kernel { sse2, avx };

std::vector<Kernel> kernels() {
  ProgramBank bank(kNumPrograms, kNumParams);
  Drum2Engine probe(44100.0, bank.values(0));
  probe.useWideLanes(true);
  if (probe.usesWideLanes()) return {Kernel::sse2, Kernel::avx};
  return {Kernel::sse2};
}

std::string nameOf(Kernel kernel) {
  return kernel == Kernel::avx ? "AVX kernel" : "SSE2 kernel";
}

// Two engines on two copies of the factory bank: one renders the fast way,
// the other the plain way.
struct Pair {
  explicit Pair(Kernel kernel, double rate = 44100.0) {
    for (auto& bank : banks) {
      bank = std::make_unique<ProgramBank>(kNumPrograms, kNumParams);
      loadFactoryPrograms(*bank);
    }
    fast = std::make_unique<Drum2Engine>(rate, banks[0]->values(0));
    plain = std::make_unique<Drum2Engine>(rate, banks[1]->values(0));
    fast->useWideLanes(kernel == Kernel::avx);
    fast->selectFilters();
    plain->selectFilters();
  }
  void program(int p) {
    fast->attachParameters(banks[0]->values(p));
    plain->attachParameters(banks[1]->values(p));
    fast->selectFilters();
    plain->selectFilters();
    current = p;
  }
  void set(int index, float value) {
    banks[0]->values(current)[index] = value;
    banks[1]->values(current)[index] = value;
    fast->parameterUpdated(index);
    plain->parameterUpdated(index);
  }
  void note(int engineNote, int32_t delay, float velocity) {
    fast->noteOn(engineNote, delay, velocity);
    plain->noteOn(engineNote, delay, velocity);
  }

  std::unique_ptr<ProgramBank> banks[2];
  std::unique_ptr<Drum2Engine> fast;
  std::unique_ptr<Drum2Engine> plain;
  int current = 0;
};

constexpr int kEngineNotes[kNumVoices] = {24, 26, 28, 29, 31, 33};

void expectSameBlock(Pair& pair, int n, const std::string& where) {
  std::vector<float> a0(static_cast<size_t>(n), 7.0f), a1(static_cast<size_t>(n), 7.0f);
  std::vector<float> b0(static_cast<size_t>(n), -7.0f), b1(static_cast<size_t>(n), -7.0f);
  pair.fast->renderBlock(a0.data(), a1.data(), n);
  pair.plain->renderBlockPlain(b0.data(), b1.data(), n);
  const int first0 = firstDifference(a0, b0);
  const int first1 = firstDifference(a1, b1);
  ASSERT_EQ(first0, -1) << where << ": first output, fast " << a0[static_cast<size_t>(first0)] << ", plain "
                        << b0[static_cast<size_t>(first0)];
  ASSERT_EQ(first1, -1) << where << ": second output";
  ASSERT_EQ(pair.fast->noiseGenerator().state(), pair.plain->noiseGenerator().state()) << where;
  for (int v = 0; v < kNumVoices; ++v) {
    Drum2Voice& a = pair.fast->voice(v);
    Drum2Voice& b = pair.plain->voice(v);
    ASSERT_EQ(a.isActive(), b.isActive()) << where << ", voice " << v + 1;
    ASSERT_EQ(a.isPending(), b.isPending()) << where << ", voice " << v + 1;
    ASSERT_EQ(a.getStartDelay(), b.getStartDelay()) << where << ", voice " << v + 1;
    ASSERT_TRUE(sameBits(a.getToneEnv(), b.getToneEnv()) && sameBits(a.getNoiseEnv(), b.getNoiseEnv()) &&
                sameBits(a.getModEnv(), b.getModEnv()))
        << where << ", voice " << v + 1;
  }
}

// Blocks of one size with notes (delays inside and beyond the block,
// retriggers), program changes and value changes between blocks, then a
// stretch of silence long enough for the reverb's tail to die away.
void playRun(Kernel kernel, int block, uint32_t seed) {
  SCOPED_TRACE(nameOf(kernel) + numbered(", blocks of", block) + numbered(", seed", static_cast<int>(seed)));
  Pair pair(kernel);
  ASSERT_TRUE(pair.fast->reserveSendBuffers(block));
  Dice dice(seed);
  const int frames = std::max(3 * block, 8000);
  int count = 0;
  for (int done = 0; done < frames; done += block, ++count) {
    const int notes = dice.below(6) == 0 ? kNumVoices : dice.below(3);
    for (int k = 0; k < notes; ++k) {
      const int v = notes == kNumVoices ? k : dice.below(kNumVoices);
      const int32_t delay = dice.below(4) == 0 ? 0 : dice.below(2 * block + 2);
      pair.note(kEngineNotes[v], delay, static_cast<float>(1 + dice.below(127)) * 0.00787401572f);
    }
    if (dice.below(8) == 0) pair.program(dice.below(kNumPrograms));
    if (dice.below(5) == 0) {
      const int v = dice.below(kNumVoices);
      const int slots[] = {kFilterMode, kCutoff, kResonance, kCrush, kReverbSend, kPan, kVolume, kToneDecay};
      const int slot = slots[dice.below(8)];
      const float value = slot == kFilterMode ? static_cast<float>(dice.below(2))
                          : slot == kCrush    ? (dice.below(2) ? 0.0f : dice.unit())
                                              : dice.unit();
      pair.set(v * kSlotsPerVoice + slot, value);
    }
    expectSameBlock(pair, block, numbered("block", count));
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(Brakkum2Lanes, EveryBlockSizeMatchesThePlainForm) {
  for (Kernel kernel : kernels())
    for (int block : {1, 7, 128, 4096})
      for (uint32_t seed : {5u, 6u}) {
        playRun(kernel, block, seed);
        if (HasFatalFailure()) return;
      }
}

TEST(Brakkum2Lanes, OddBlocksAcrossTheFilterWraps) {
  for (Kernel kernel : kernels())
    for (int block : {3, 61, 225, 1000}) {
      playRun(kernel, block, static_cast<uint32_t>(block));
      if (HasFatalFailure()) return;
    }
}

// The tail dies away into exact zeros; from then on the fast path skips the
// reverb, and a new note brings it back, all with the plain form's bits.
TEST(Brakkum2Lanes, SilenceAfterTheTailAndANoteAfterIt) {
  for (Kernel kernel : kernels()) {
    SCOPED_TRACE(nameOf(kernel));
    Pair pair(kernel);
    pair.program(2);  // voice 3 sends a good share to the reverb
    pair.note(28, 10, 1.0f);
    expectSameBlock(pair, 512, "first block");
    ASSERT_FALSE(pair.fast->getReverb().isSilent());
    int blocks = 0;
    while (!pair.fast->getReverb().isSilent() && blocks < 20000) {
      expectSameBlock(pair, 512, numbered("tail block", blocks));
      if (HasFatalFailure()) return;
      ++blocks;
    }
    ASSERT_TRUE(pair.fast->getReverb().isSilent()) << "the tail never died away";
    ASSERT_GT(blocks, 20) << "the tail died suspiciously early";
    for (int b = 0; b < 5; ++b) expectSameBlock(pair, 512, numbered("silent block", b));
    pair.note(28, 300, 0.5f);
    for (int b = 0; b < 50; ++b) expectSameBlock(pair, 256, numbered("after the note, block", b));
    EXPECT_FALSE(pair.fast->getReverb().isSilent());
  }
}

// The reverb alone: a stretch at a time against frame by frame, in place and
// not, through every wrap of its lines; sound, then zeros until the tail
// has died away (from then on the fast path only moves the lines on), then
// sound again.
TEST(Brakkum2Lanes, ReverbStretchesMatchFrameByFrame) {
  Reverb fast, plain;
  for (Reverb* r : {&fast, &plain}) {
    r->setSettings(
        {reverbtuning::kRoomSize, reverbtuning::kDamping, reverbtuning::kWetLevel, 0.25f, reverbtuning::kWidth});
    r->updateSettings();
  }
  Dice dice(11);
  long frame = 0;
  int silentBlocks = 0;
  auto play = [&](bool loud) {
    const int n = 1 + dice.below(700);
    std::vector<float> in0(static_cast<size_t>(n)), in1(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      in0[static_cast<size_t>(i)] = loud ? dice.unit() - 0.5f : (dice.below(2) ? 0.0f : -0.0f);
      in1[static_cast<size_t>(i)] = loud ? dice.unit() - 0.5f : 0.0f;
    }
    silentBlocks += fast.isSilent();
    std::vector<float> a0 = in0, a1 = in1;  // in place
    std::vector<float> b0(static_cast<size_t>(n)), b1(static_cast<size_t>(n));
    fast.processBlock(a0.data(), a1.data(), a0.data(), a1.data(), n, 1);
    plain.processFrames(in0.data(), in1.data(), b0.data(), b1.data(), n, 1);
    ASSERT_EQ(firstDifference(a0, b0), -1) << "first output, block at frame " << frame;
    ASSERT_EQ(firstDifference(a1, b1), -1) << "second output, block at frame " << frame;
    frame += n;
  };
  for (int block = 0; block < 40; ++block) {
    play(true);
    if (HasFatalFailure()) return;
  }
  EXPECT_FALSE(fast.isSilent());
  while (!fast.isSilent() && frame < 4000000) {
    play(false);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(fast.isSilent()) << "the tail never died away";
  for (int block = 0; block < 20; ++block) play(false);
  EXPECT_GE(silentBlocks, 20);
  for (int block = 0; block < 40; ++block) {
    play(true);
    if (HasFatalFailure()) return;
  }
  EXPECT_FALSE(fast.isSilent());
}

// Through the plug-in against the scalar model: blocks of 1, 7, 128 and 4096
// frames, notes with delays, retriggers and program changes.
TEST(Brakkum2Lanes, ThePlugInMatchesTheScalarModel) {
  for (int block : {1, 7, 128, 4096}) {
    SCOPED_TRACE(numbered("blocks of", block));
    Drum2Plugin plugin(nullptr);
    plugin.setBlockSize(block);
    ReferenceDrum2 model(plugin.getBank().values(0));
    Dice dice(static_cast<uint32_t>(block) + 100u);
    const int midiNotes[kNumVoices] = {36, 38, 40, 41, 43, 45};
    for (int count = 0, done = 0; done < std::max(4 * block, 6000); done += block, ++count) {
      if (dice.below(7) == 0) {
        const int program = dice.below(kNumPrograms);
        plugin.setProgram(program);
        model.switchProgram(plugin.getBank().values(program));
      }
      std::vector<VstMidiEvent> midi;
      for (int k = dice.below(3); k > 0; --k) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = dice.below(block + block / 2 + 1);
        e.midiData[0] = static_cast<char>(0x90);
        e.midiData[1] = static_cast<char>(midiNotes[dice.below(kNumVoices)]);
        e.midiData[2] = static_cast<char>(1 + dice.below(127));
        midi.push_back(e);
      }
      std::vector<unsigned char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
      auto* list = reinterpret_cast<VstEvents*>(storage.data());
      list->numEvents = static_cast<VstInt32>(midi.size());
      for (size_t i = 0; i < midi.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
      plugin.processEvents(list);
      for (const VstMidiEvent& e : midi) model.note(e.midiData[1], e.deltaFrames, e.midiData[2]);

      std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
      std::vector<float> ml(static_cast<size_t>(block)), mr(static_cast<size_t>(block));
      float* outputs[2] = {l.data(), r.data()};
      plugin.processReplacing(nullptr, outputs, block);
      model.block(ml.data(), mr.data(), block);
      ASSERT_EQ(firstDifference(l, ml), -1) << "block " << count;
      ASSERT_EQ(firstDifference(r, mr), -1) << "block " << count;
    }
  }
}

}  // namespace
