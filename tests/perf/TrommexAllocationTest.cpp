// Trommex's audio path allocates nothing once the host has announced its
// block size: not while it takes events, not while it renders, whether all
// eight voices sound or none, in blocks of the announced size or shorter,
// and not in a block longer than announced either (that one renders voice
// by voice). Built for both builds.
#include <gtest/gtest.h>

#include <vector>

#include "BusyPattern.h"
#include "CountingAllocator.h"
#include "DrumPlugin.h"
#include "TrommexConfig.h"

using namespace trommex;

namespace {

std::vector<int> notesOf(DrumPlugin& plugin) {
  if constexpr (kFixedNote) return {36, 38, 40, 41, 43, 45, 47, 48};
  std::vector<int> notes;
  for (int v = 0; v < kNumVoices; ++v)
    notes.push_back(static_cast<int>(plugin.getParameter(v * kSlotsPerVoice + kNote) * 100.0f));
  return notes;
}

// Renders the pattern and returns the allocations made while it ran.
long allocationsWhilePlaying(DrumPlugin& plugin, BusyPattern& pattern) {
  std::vector<float> left(8192), right(8192);
  float* outputs[2] = {left.data(), right.data()};
  counting_allocator::start();
  for (size_t b = 0; b < pattern.size(); ++b) {
    plugin.processEvents(pattern.events(b));
    plugin.processReplacing(nullptr, outputs, pattern.frames(b));
  }
  return counting_allocator::stop();
}

TEST(TrommexAllocation, NoneOnTheAudioPathAfterTheBlockSizeIsKnown) {
  if (!DRUMS_COUNTING_ALLOCATOR) GTEST_SKIP() << "a sanitizer owns the allocator in this build";
  for (int32_t announced : {64, 512, 4096}) {
    SCOPED_TRACE("announced blocks of " + std::to_string(announced));
    DrumPlugin plugin(nullptr);
    plugin.setSampleRate(44100.0f);
    plugin.setBlockSize(announced);
    plugin.resume();
    EXPECT_GE(plugin.getEngine().reservedFrames(), announced) << "blocks of the announced size render side by side";
    std::vector<int32_t> blocks;
    for (int i = 0; i < 60; ++i) blocks.push_back(i % 5 == 4 ? announced / 2 + 1 : announced);
    blocks.push_back(1);
    blocks.push_back(7);
    blocks.push_back(2 * announced);  // longer than announced
    blocks.push_back(announced);
    BusyPattern pattern(notesOf(plugin), blocks);
    EXPECT_EQ(allocationsWhilePlaying(plugin, pattern), 0);
    // The pattern kept voices sounding: the lanes had work.
    int sounding = 0;
    for (int v = 0; v < kNumVoices; ++v) sounding += plugin.getEngine().voice(v).isActive();
    EXPECT_GT(sounding, 0);
  }
}

TEST(TrommexAllocation, TheCounterSeesAnAllocation) {
  if (!DRUMS_COUNTING_ALLOCATOR) GTEST_SKIP() << "a sanitizer owns the allocator in this build";
  counting_allocator::start();
  auto* engine = new DrumEngine(44100.0);
  EXPECT_GT(counting_allocator::stop(), 0);
  delete engine;
}

}  // namespace
