// Send buffers under memory pressure: once the host has announced its block
// size no block of that size allocates, and a longer block whose buffers
// cannot be had plays the dry voices instead of failing.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <new>
#include <vector>

#include "ReferenceDrum2.h"
#include "TestHost.h"

namespace {
std::atomic<bool> refuseArrays{false};
std::atomic<int> refusedArrays{0};
}  // namespace

// The engine takes its send buffers with nothrow new[]; in this test program
// that form can be told to fail.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (refuseArrays.load()) {
    ++refusedArrays;
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

class RefusedArrays {
 public:
  RefusedArrays() {
    refusedArrays = 0;
    refuseArrays = true;
  }
  ~RefusedArrays() { refuseArrays = false; }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  return true;
}

TEST(Drum2Allocation, AnnouncedBlocksNeverAllocate) {
  HostedDrum2 host;
  host.dispatch(effSetBlockSize, 0, 256);
  host.dispatch(effMainsChanged, 0, 1);
  ReferenceDrum2 model(host.plugin->getBank().values(0));
  host.play({{40, 127, 0}});
  model.note(40, 0, 127);

  RefusedArrays refused;
  for (int block = 0; block < 12; ++block) {
    const int frames = block % 2 ? 256 : 100;
    std::vector<float> l(static_cast<size_t>(frames)), r(l), ml(l), mr(l);
    host.process(l.data(), r.data(), frames);
    model.block(ml.data(), mr.data(), frames);  // with the reverb
    ASSERT_TRUE(sameBits(l, ml)) << block;
    ASSERT_TRUE(sameBits(r, mr)) << block;
  }
  EXPECT_EQ(refusedArrays.load(), 0);
}

TEST(Drum2Allocation, ALongerBlockWithoutMemoryPlaysDry) {
  HostedDrum2 host;
  host.dispatch(effSetBlockSize, 0, 64);
  host.dispatch(effMainsChanged, 0, 1);
  ReferenceDrum2 model(host.plugin->getBank().values(0));
  host.play({{40, 127, 0}, {36, 127, 0}});
  model.note(40, 0, 127);
  model.note(36, 0, 127);

  auto playBlock = [&](int frames, bool wet) {
    std::vector<float> l(static_cast<size_t>(frames)), r(l), ml(l), mr(l);
    host.process(l.data(), r.data(), frames);
    model.block(ml.data(), mr.data(), frames, wet);
    EXPECT_TRUE(sameBits(l, ml)) << frames << (wet ? " wet" : " dry");
    EXPECT_TRUE(sameBits(r, mr)) << frames << (wet ? " wet" : " dry");
  };
  playBlock(64, true);
  {
    RefusedArrays refused;
    playBlock(2048, false);
    EXPECT_GT(refusedArrays.load(), 0);
    EXPECT_EQ(host.plugin->getEngine().getSendCapacity(), 64);
    playBlock(64, true);  // the announced size still has its buffers
  }
  // With memory back, the longer block grows the buffers and is wet again.
  playBlock(2048, true);
  EXPECT_EQ(host.plugin->getEngine().getSendCapacity(), 2048);
}

}  // namespace
