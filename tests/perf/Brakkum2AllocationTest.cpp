// Brakkum2's audio path allocates nothing once the host has announced its
// block size: not while it takes events, not while it renders voices and
// reverb, in blocks of the announced size or shorter, through program
// changes. A block longer than any before may grow the send buffers once.
#include <gtest/gtest.h>

#include <vector>

#include "BusyPattern.h"
#include "CountingAllocator.h"
#include "Drum2Plugin.h"

namespace {

const std::vector<int> kNotes = {36, 38, 40, 41, 43, 45};

long allocationsWhilePlaying(Drum2Plugin& plugin, BusyPattern& pattern, bool programChanges) {
  std::vector<float> left(16384), right(16384);
  float* outputs[2] = {left.data(), right.data()};
  counting_allocator::start();
  for (size_t b = 0; b < pattern.size(); ++b) {
    if (programChanges && b % 7 == 3) plugin.setProgram(static_cast<VstInt32>(b % 4));
    plugin.processEvents(pattern.events(b));
    plugin.processReplacing(nullptr, outputs, pattern.frames(b));
  }
  return counting_allocator::stop();
}

TEST(Brakkum2Allocation, NoneOnTheAudioPathAfterTheBlockSizeIsKnown) {
  if (!DRUMS_COUNTING_ALLOCATOR) GTEST_SKIP() << "a sanitizer owns the allocator in this build";
  for (int32_t announced : {64, 512, 4096}) {
    SCOPED_TRACE("announced blocks of " + std::to_string(announced));
    Drum2Plugin plugin(nullptr);
    plugin.setSampleRate(44100.0f);
    plugin.setBlockSize(announced);
    plugin.resume();
    std::vector<int32_t> blocks;
    for (int i = 0; i < 60; ++i) blocks.push_back(i % 5 == 4 ? announced / 2 + 1 : announced);
    blocks.push_back(1);
    blocks.push_back(7);
    BusyPattern pattern(kNotes, blocks);
    EXPECT_EQ(allocationsWhilePlaying(plugin, pattern, true), 0);
    EXPECT_FALSE(plugin.getEngine().getReverb().isSilent());
  }
}

TEST(Brakkum2Allocation, ALongerBlockGrowsTheBuffersOnce) {
  if (!DRUMS_COUNTING_ALLOCATOR) GTEST_SKIP() << "a sanitizer owns the allocator in this build";
  Drum2Plugin plugin(nullptr);
  plugin.setBlockSize(256);
  plugin.resume();
  BusyPattern longer(kNotes, {1024});
  EXPECT_GT(allocationsWhilePlaying(plugin, longer, false), 0);
  BusyPattern again(kNotes, {1024, 512, 1024});
  EXPECT_EQ(allocationsWhilePlaying(plugin, again, false), 0);
}

}  // namespace
