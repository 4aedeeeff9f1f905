// Loads handed to the audio thread whole: a block never sees part of one
// load and part of another. The "instrument" here is plain memory, written
// by the load and read by the block without atomics, so a ThreadSanitizer
// build reports any load that is not ordered between two blocks; built
// plainly the test still checks that every block read one load whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "LoadHandoff.h"

namespace {

constexpr int kValues = 64;

struct Store {
  int values[kValues] = {};
  int programs = 0;
};

bool applyToStore(void* context, const LoadHandoff::Load& load) {
  auto& store = *static_cast<Store*>(context);
  if (load.size > 0) {
    int value;
    std::memcpy(&value, load.bytes, sizeof(value));
    if (value < 0) return false;  // a load the instrument refuses
    for (int& v : store.values) v = value;
  } else {
    store.programs = load.program;
  }
  return true;
}

TEST(LoadHandoffTest, WithoutAudioALoadIsMadeAtOnceAndItsAnswerReturned) {
  Store store;
  LoadHandoff handoff(sizeof(int), applyToStore, &store);
  const int value = 7, refused = -1;
  EXPECT_TRUE(handoff.loadChunk(&value, sizeof(value)));
  EXPECT_EQ(store.values[kValues - 1], 7);
  EXPECT_FALSE(handoff.loadChunk(&refused, sizeof(refused)));
  EXPECT_EQ(store.values[0], 7);
  EXPECT_TRUE(handoff.loadProgram(3));
  EXPECT_EQ(store.programs, 3);
  // Longer than the room, empty, or null: refused without a call.
  const int64_t tooLong = 1;
  EXPECT_FALSE(handoff.loadChunk(&tooLong, sizeof(tooLong)));
  EXPECT_FALSE(handoff.loadChunk(&value, 0));
  EXPECT_FALSE(handoff.loadChunk(nullptr, sizeof(int)));
  EXPECT_EQ(store.values[0], 7);
}

// A host that loads from inside its own block breaks every format's rules;
// the load is made there rather than waiting for a block that cannot end.
TEST(LoadHandoffTest, ALoadFromInsideTheThreadsOwnBlockIsMadeThere) {
  Store store;
  LoadHandoff handoff(sizeof(int), applyToStore, &store);
  const LoadHandoff::Block block(handoff);
  ASSERT_TRUE(block.mayRender());
  const int value = 9;
  EXPECT_TRUE(handoff.loadChunk(&value, sizeof(value)));
  EXPECT_EQ(store.values[3], 9);
}

TEST(LoadHandoffTest, BlocksSeeEveryLoadWholeWhileAnotherThreadLoads) {
  Store store;
  LoadHandoff handoff(sizeof(int), applyToStore, &store);
  std::atomic<bool> stop{false};
  std::atomic<int> loads{0};
  std::thread loader([&] {
    for (int n = 1; !stop.load(std::memory_order_relaxed); ++n) {
      // Every load answers as the store took it, whichever thread made it.
      const int value = n % 5 == 0 ? -n : n;
      const bool made = handoff.loadChunk(&value, sizeof(value));
      EXPECT_EQ(made, value >= 0);
      loads.fetch_add(1, std::memory_order_relaxed);
    }
  });
  int torn = 0, blocks = 0;
  while (blocks < 2000 || loads.load(std::memory_order_relaxed) < 2000) {
    const LoadHandoff::Block block(handoff);
    if (!block.mayRender()) continue;
    // A block reads the store from start to end; a load in between would
    // show as two values in one block.
    const int first = store.values[0];
    for (int k = 0; k < 50; ++k)
      for (int v : store.values) torn += v != first ? 1 : 0;
    ++blocks;
  }
  stop.store(true);
  loader.join();
  EXPECT_EQ(torn, 0);
  // The loads went on beside the blocks, not after them.
  EXPECT_GE(loads.load(), 2000);
}

}  // namespace
