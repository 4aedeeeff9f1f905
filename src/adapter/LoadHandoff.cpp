#include "LoadHandoff.h"

#include <cstring>
#include <new>
#include <thread>

LoadHandoff::LoadHandoff(int32_t capacity, Apply apply, void* context)
    : capacity(capacity),
      bytes(new (std::nothrow) uint8_t[capacity > 0 ? static_cast<size_t>(capacity) : 1]),
      apply(apply),
      context(context) {}

bool LoadHandoff::loadChunk(const void* data, int32_t size) {
  if (!data || size <= 0 || size > capacity || !bytes) return false;
  // The buffer is ours alone until the post below: no load is in flight
  // (one loading thread, and run() returns only when its load is done).
  std::memcpy(bytes.get(), data, static_cast<size_t>(size));
  return run({bytes.get(), size, -1});
}

bool LoadHandoff::loadProgram(int32_t program) {
  return run({nullptr, 0, program});
}

bool LoadHandoff::run(const Load& load) {
  posted = load;
  state.store(kPosted, std::memory_order_seq_cst);
  for (;;) {
    int seen = state.load(std::memory_order_seq_cst);
    if (seen == kLoaded) {
      // The audio thread made it; its result was written before kLoaded.
      const bool made = result;
      state.store(kIdle, std::memory_order_seq_cst);
      return made;
    }
    // No block renders (or this very thread renders it): make it here,
    // unless the audio thread takes it first (then it is seen as kLoaded on
    // the next turn).
    const bool blockElsewhere = inBlock.load(std::memory_order_seq_cst) &&
                                blockThread.load(std::memory_order_seq_cst) != std::this_thread::get_id();
    if (seen == kPosted && !blockElsewhere &&
        state.compare_exchange_strong(seen, kMainLoading, std::memory_order_seq_cst)) {
      const bool made = apply(context, posted);
      state.store(kIdle, std::memory_order_seq_cst);
      return made;
    }
    // A block is rendering: the audio thread takes the load before its next
    // one, or this thread does once the block is done.
    std::this_thread::yield();
  }
}

bool LoadHandoff::beginBlock() {
  // Announced before looking, so that the loading thread, which posts
  // before it looks at this, either sees the block or is seen here.
  blockThread.store(std::this_thread::get_id(), std::memory_order_seq_cst);
  inBlock.store(true, std::memory_order_seq_cst);
  int seen = state.load(std::memory_order_seq_cst);
  if (seen == kPosted && state.compare_exchange_strong(seen, kAudioLoading, std::memory_order_seq_cst)) {
    result = apply(context, posted);
    state.store(kLoaded, std::memory_order_seq_cst);
    return true;
  }
  return seen != kMainLoading;
}

void LoadHandoff::endBlock() {
  inBlock.store(false, std::memory_order_seq_cst);
}
