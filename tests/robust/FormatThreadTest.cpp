// The VST3 and CLAP editions while a host loads states and chooses programs
// on its main thread and renders on its audio thread, as both formats
// allow. Built with ThreadSanitizer this shows a load reaches the audio
// thread without a race; built plainly it checks that every state reads
// back as loaded and the sound stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClapInstrumentHost.h"
#include "RobustPlugins.h"
#include "Vst3HostObjects.h"
#include "Vst3Instrument.h"

namespace robust {
namespace {

constexpr int kBlock = 128;

struct FormatCase {
  const PluginUnderTest* plugin;
  std::string format;  // "VST3" or "CLAP"
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.plugin->name << " " << c.format;
}

std::string pathOf(const FormatCase& c) {
  const std::string name = c.plugin->name;
  return c.format == "VST3" ? std::string(VST3_DIST) + "/" + name + ".vst3"
                            : std::string(CLAP_DIST) + "/" + name + ".clap";
}

class FormatThreadTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatThreadTest, StateLoadsAndProgramChangesRaceRendering) {
  const FormatCase& c = GetParam();
  std::unique_ptr<InstrumentHost> host;
  Vst3Instrument* vst3 = nullptr;
  if (c.format == "VST3") {
    auto made = std::make_unique<Vst3Instrument>();
    vst3 = made.get();
    host = std::move(made);
  } else {
    host = std::make_unique<ClapInstrumentHost>();
  }
  std::string error;
  ASSERT_TRUE(host->load(pathOf(c), 44100.0, kBlock, error)) << error;

  std::vector<uint8_t> stateA;
  ASSERT_TRUE(host->getState(stateA, error)) << error;
  // The chunk's values changed, the kit setup's record after it as it was.
  const auto chunkEnd = stateA.begin() + c.plugin->bankBytes;
  std::vector<uint8_t> stateB = mapValues(std::vector<uint8_t>(stateA.begin(), chunkEnd), c.plugin->numPrograms > 1,
                                          [](float v) { return 1.0f - v * 0.5f; });
  stateB.insert(stateB.end(), chunkEnd, stateA.end());

  // The main thread's calls, straight into the plug-in (the project's hosts
  // keep their own bookkeeping for one thread).
  auto loadState = [&](const std::vector<uint8_t>& state) {
    if (vst3) {
      vst3host::MemoryStream stream(state);
      return vst3->component()->setState(&stream) == vst3::kResultOk;
    }
    std::string ignored;
    return host->setState(state, ignored);
  };
  auto chooseProgram = [&](int program) {
    const vst3::ParameterInfo* info = vst3 ? vst3->programParameter() : nullptr;
    if (info) vst3->controller()->setParamNormalized(info->id, static_cast<double>(program) / info->stepCount);
  };

  std::vector<MidiMessage> notes;
  for (int note = 36; note < 50; ++note) notes.push_back({note - 36, 0x90, static_cast<uint8_t>(note), 100});

  // One block of notes before the loads start: state B moves the per-note
  // build's Note values, so later notes may reach no voice.
  std::vector<float> left(kBlock), right(kBlock);
  bool sound = false;
  host->render(notes, left.data(), right.data(), kBlock);
  for (int i = 0; i < kBlock; ++i) sound = sound || left[static_cast<size_t>(i)] != 0.0f;

  std::atomic<bool> stop{false};
  std::atomic<int> loads{0};
  std::atomic<int> mismatches{0};
  std::thread mainThread([&] {
    for (uint32_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
      if (n % 4 == 3) {
        chooseProgram(static_cast<int>(n / 4 % 4));
      } else {
        const std::vector<uint8_t>& state = n % 2 ? stateB : stateA;
        std::vector<uint8_t> saved;
        std::string ignored;
        // Nobody else writes the values: the state saved is the one loaded
        // (the program number is not part of it).
        if (!loadState(state) || !host->getState(saved, ignored) || saved != state) mismatches.fetch_add(1);
      }
      loads.fetch_add(1, std::memory_order_relaxed);
    }
  });

  int blocks = 0, nonFinite = 0;
  while (blocks < 300 || loads.load(std::memory_order_relaxed) < 300) {
    host->render(blocks % 8 == 0 ? notes : std::vector<MidiMessage>{}, left.data(), right.data(), kBlock);
    for (int i = 0; i < kBlock; ++i) {
      nonFinite += std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]) ? 0 : 1;
      sound = sound || left[static_cast<size_t>(i)] != 0.0f;
    }
    ++blocks;
  }
  stop.store(true);
  mainThread.join();

  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(nonFinite, 0);
  EXPECT_TRUE(sound);
}

std::vector<FormatCase> formatCases() {
  std::vector<FormatCase> cases;
  for (const PluginUnderTest& plugin : allPlugins())
    for (const char* format : {"VST3", "CLAP"}) cases.push_back({&plugin, format});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, FormatThreadTest, testing::ValuesIn(formatCases()),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.plugin->name) + info.param.format;
                         });

}  // namespace
}  // namespace robust
