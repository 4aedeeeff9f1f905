// A host renders on its audio thread while its user-interface thread moves
// parameters, switches programs, changes the sample rate and saves and loads
// chunks. Built with ThreadSanitizer this shows every value crossing the two
// threads is an atomic access; built plainly it still checks the outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "MidiEventList.h"
#include "RobustPlugins.h"

namespace robust {
namespace {

constexpr int kBlock = 128;

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::vector<uint8_t> chunkOf(AEffect* e, bool preset) {
  void* data = nullptr;
  const VstIntPtr size = dispatch(e, effGetChunk, preset ? 1 : 0, 0, &data);
  if (size <= 0 || !data) return {};
  return std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

class ThreadTest : public testing::TestWithParam<PluginUnderTest> {};

TEST_P(ThreadTest, RenderingWhileAnotherThreadEditsParametersProgramsAndChunks) {
  const PluginUnderTest& plugin = GetParam();
  PluginHost host;
  ASSERT_EQ(host.load(plugin.path), LoadStatus::loaded) << host.error();
  host.start(44100.0f, kBlock);
  AEffect* e = host.effect();

  const std::vector<uint8_t> bankA = chunkOf(e, false);
  const std::vector<uint8_t> bankB = mapValues(bankA, plugin.numPrograms > 1, [](float v) { return 1.0f - v * 0.5f; });
  const std::vector<uint8_t> presetB = mapValues(chunkOf(e, true), false, [](float v) { return v * 0.75f; });

  // One block of notes before the editing starts: the other thread moves the
  // per-note build's Note values at random, so later notes may reach no voice.
  MidiEventList notes(everyVoice(plugin, 5));
  std::vector<float> left(kBlock), right(kBlock);
  float* outputs[2] = {left.data(), right.data()};
  bool sound = false;
  dispatch(e, effProcessEvents, 0, 0, notes.events());
  e->processReplacing(e, nullptr, outputs, kBlock);
  for (int i = 0; i < kBlock; ++i)
    sound = sound || left[static_cast<size_t>(i)] != 0.0f || right[static_cast<size_t>(i)] != 0.0f;

  std::atomic<bool> stop{false};
  std::atomic<int> edits{0};
  std::atomic<int> chunkMismatches{0};
  std::thread editor([&] {
    uint32_t random = 12345;
    auto next = [&random] {
      random = random * 1664525u + 1013904223u;
      return random >> 8;
    };
    while (!stop.load(std::memory_order_relaxed)) {
      const uint32_t r = next();
      switch (r % 7) {
        case 0:
        case 1:
          e->setParameter(e, static_cast<VstInt32>(next() % static_cast<uint32_t>(plugin.numParams)),
                          static_cast<float>(next() % 1001) / 1000.0f);
          break;
        case 2:
          dispatch(e, effSetProgram, 0, static_cast<VstIntPtr>(next() % static_cast<uint32_t>(plugin.numPrograms)));
          break;
        case 3: {
          const std::vector<uint8_t>& bank = (r & 8) ? bankA : bankB;
          std::vector<uint8_t> copy = bank;
          dispatch(e, effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data());
          // Nobody else writes the store: the saved bank is what was loaded.
          if (chunkOf(e, false) != bank) chunkMismatches.fetch_add(1);
          break;
        }
        case 4: {
          std::vector<uint8_t> copy = presetB;
          dispatch(e, effSetChunk, 1, static_cast<VstIntPtr>(copy.size()), copy.data());
          if (chunkOf(e, true) != presetB) chunkMismatches.fetch_add(1);
          break;
        }
        case 5:
          dispatch(e, effSetSampleRate, 0, 0, nullptr, (r & 8) ? 48000.0f : 44100.0f);
          break;
        default:
          e->getParameter(e, static_cast<VstInt32>(next() % static_cast<uint32_t>(plugin.numParams)));
          if (chunkOf(e, false).size() != static_cast<size_t>(plugin.bankBytes)) chunkMismatches.fetch_add(1);
          break;
      }
      edits.fetch_add(1, std::memory_order_relaxed);
    }
  });

  // The audio thread: notes every few blocks, until both threads have done
  // plenty side by side.
  int blocks = 0;
  int nonFinite = 0;
  while (blocks < 400 || edits.load(std::memory_order_relaxed) < 2000) {
    if (blocks % 8 == 0) dispatch(e, effProcessEvents, 0, 0, notes.events());
    e->processReplacing(e, nullptr, outputs, kBlock);
    for (int i = 0; i < kBlock; ++i) {
      nonFinite += std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]) ? 0 : 1;
      sound = sound || left[static_cast<size_t>(i)] != 0.0f || right[static_cast<size_t>(i)] != 0.0f;
    }
    ++blocks;
  }
  stop.store(true);
  editor.join();

  EXPECT_EQ(nonFinite, 0);
  EXPECT_TRUE(sound);
  EXPECT_EQ(chunkMismatches.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, ThreadTest, testing::ValuesIn(allPlugins()), pluginName);

}  // namespace
}  // namespace robust
