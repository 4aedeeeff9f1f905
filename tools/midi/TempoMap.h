// Turns MIDI ticks into exact times. A time is a whole number of units, each
// 1/unitsPerSecond() of a second, so that every tick lands on an exact
// rational time and frames round the same way on every machine:
//   ticks per quarter note: units of 1/(ticks per quarter x 1,000,000) s,
//     one tick lasting the current tempo's microseconds per quarter;
//   SMPTE (frames per second x ticks per frame): units of one tick, except
//     at 29.97 frames per second (units of 1/(30000 x ticks per frame) s, a
//     tick lasting 1001 of them); tempo changes do not apply.
// Times saturate at kNever instead of wrapping: a time that far out lies
// beyond any length a render accepts.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

class TempoMap {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
  static constexpr uint32_t kDefaultTempo = 500000;  // 120 quarter notes a minute

  // division is the header's word, already checked: ticks per quarter note
  // (1 to 32767), or the negative SMPTE frame rate (-24, -25, -29, -30) in
  // the high byte and ticks per frame (1 to 255) in the low byte.
  explicit TempoMap(uint16_t division);

  uint64_t unitsPerSecond() const { return units; }
  bool smpte() const { return tickUnits != 0; }

  // Tempo changes in microseconds per quarter note (above 0), added in any
  // order of ticks; among changes at the same tick the last added counts.
  // Ignored in SMPTE time.
  void addChange(uint64_t tick, uint32_t microsecondsPerQuarter);
  // Drops every change (back to the default tempo).
  void clearChanges();
  // Sorts the changes and computes where each starts; call after the last
  // addChange and before timeAt.
  void finish();

  // The time of a tick, kNever when it does not fit.
  uint64_t timeAt(uint64_t tick) const;

  // The frame nearest to a time (halves round up) at a sample rate, and the
  // time in seconds. kNever (or a frame past int64_t) gives INT64_MAX.
  static int64_t frameOf(uint64_t time, uint64_t unitsPerSecond, uint32_t sampleRate);
  static double secondsOf(uint64_t time, uint64_t unitsPerSecond);
  // a + b, kNever when the sum does not fit.
  static uint64_t add(uint64_t a, uint64_t b);

 private:
  struct Segment {
    uint64_t tick = 0;
    uint64_t time = 0;
    uint32_t tempo = kDefaultTempo;
  };

  uint64_t units = 1;
  uint64_t tickUnits = 0;  // units per tick in SMPTE time, 0 for tempo time
  std::vector<Segment> segments;
};
