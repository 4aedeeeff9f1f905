// A state or program load that reaches the audio thread whole: the thread
// that loads (the host's main thread) hands it over, and it is made between
// two blocks, never while one renders, so no block plays half of the old
// state and half of the new.
//
// The loading thread posts the load and waits: the audio thread makes it at
// the start of its next block, or, while no block is rendering (audio
// stopped, or between blocks), the loading thread makes it itself. The
// audio thread never waits and never allocates: in the rare block that
// starts while the loading thread is making a load, it renders silence.
// With no audio running the load is made at once.
//
// Only atomics cross the threads; the load's bytes are written before the
// post and read after it (release and acquire through the same state).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class LoadHandoff {
 public:
  /// What a load carries: a chunk (size bytes) or, with size 0, a program.
  struct Load {
    const uint8_t* bytes;
    int32_t size;
    int32_t program;
  };
  /// Makes a load; false when it is refused (nothing changed).
  using Apply = bool (*)(void* context, const Load& load);

  /// Room for chunks of up to `capacity` bytes, reserved here.
  LoadHandoff(int32_t capacity, Apply apply, void* context);
  LoadHandoff(const LoadHandoff&) = delete;
  LoadHandoff& operator=(const LoadHandoff&) = delete;

  /// Loading thread: makes a chunk load between two blocks and answers its
  /// result. A chunk longer than the room reserved is refused.
  bool loadChunk(const void* bytes, int32_t size);
  /// Loading thread: chooses a program between two blocks.
  bool loadProgram(int32_t program);

  /// Audio thread, before a block: makes a load waiting for it. False when
  /// the loading thread is making one at this moment: render silence and
  /// touch nothing of the instrument. Every call is paired with endBlock.
  bool beginBlock();
  void endBlock();

  /// Audio thread: the block's guard.
  class Block {
   public:
    explicit Block(LoadHandoff& handoff) : handoff(handoff), open(handoff.beginBlock()) {}
    ~Block() { handoff.endBlock(); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    /// False: render silence (a load is being made).
    bool mayRender() const { return open; }

   private:
    LoadHandoff& handoff;
    const bool open;
  };

 private:
  enum State : int { kIdle, kPosted, kAudioLoading, kLoaded, kMainLoading };

  bool run(const Load& load);

  const int32_t capacity;
  std::unique_ptr<uint8_t[]> bytes;
  Load posted{nullptr, 0, -1};
  bool result = false;
  const Apply apply;
  void* const context;
  std::atomic<int> state{kIdle};
  std::atomic<bool> inBlock{false};
  // The thread rendering the current block: a host that loads from inside
  // its own block (which no format allows) gets the load made there rather
  // than waiting for itself.
  std::atomic<std::thread::id> blockThread{};
};
