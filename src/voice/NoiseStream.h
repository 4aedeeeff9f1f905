// An engine's noise sequence drawn ahead of its voices. The generator's steps
// form one chain in which every state needs the one before, and the voices
// draw so many that the chain alone would set the pace of rendering; so the
// sequence is produced in stretches, some of it while the previous block
// renders, and each voice reads its stretch of states from here. The values
// and their order are exactly the generator's: `take` hands out the next
// states in sequence and moves the generator past them, so anything else
// that draws from the generator still sees the same sequence.
#pragma once

#include <cstdint>
#include <memory>

#include "NoiseGenerator.h"

class NoiseStream {
 public:
  explicit NoiseStream(NoiseGenerator& noise) : noise(noise) {}
  NoiseStream(const NoiseStream&) = delete;
  NoiseStream& operator=(const NoiseStream&) = delete;

  /// Makes room for blocks that draw up to `draws` values. Allocates: call it
  /// before audio runs. False without the memory (the old room stays).
  bool reserve(int32_t draws);
  /// The most values one block may take.
  int32_t capacity() const { return maxDraws; }

  /// The generator's next `count` states (count <= capacity()), in order;
  /// the generator moves past them. They stay in place until the next take.
  const uint32_t* take(int32_t count);

  /// Drawing ahead inside a render loop: after a take, up to `room` more
  /// states go to `out`, continuing from `last` (and `before`, the state
  /// before it); `finishAhead` then keeps them for the next take.
  struct Ahead {
    uint32_t* out;
    int32_t room;
    uint32_t before;
    uint32_t last;
  };
  /// Room for up to `wanted` states ahead.
  Ahead beginAhead(int32_t wanted);
  void finishAhead(Ahead ahead);

  /// One step of the sequence written so that the chain from one state to
  /// the next is a shift, a multiply-by-five and an add: with s' = a s +
  /// 5 (s >> 1), s'' = (a^2 s + 5a (s >> 1)) + 5 (s' >> 1), whose first part
  /// does not wait for s'. Wrapping unsigned arithmetic, so the grouping
  /// changes nothing.
  static uint32_t step(uint32_t& before, uint32_t& last) {
    constexpr uint32_t a = NoiseGenerator::kMultiplier;
    uint32_t early = a * a * before + 5u * a * (before >> 1);
    // An empty asm keeps the compiler from regrouping the sum onto the chain.
    __asm__("" : "+r"(early));
    const uint32_t next = early + 5u * (last >> 1);
    before = last;
    last = next;
    return next;
  }

 private:
  /// Starts over from the generator's state when something else moved it.
  void follow();

  NoiseGenerator& noise;
  std::unique_ptr<uint32_t[]> buffer;
  int32_t size = 0;      // entries in buffer
  int32_t maxDraws = 0;  // capacity()
  int32_t head = 0;      // next state to hand out
  int32_t tail = 0;      // end of the states drawn so far
  uint32_t base = 0;     // the generator's state when buffer[head] comes next
  uint32_t before = 0;   // the two states before buffer[tail]
  uint32_t last = 0;
};
