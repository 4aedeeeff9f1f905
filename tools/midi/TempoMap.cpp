/*
 * Maps MIDI ticks to time in integer units, with the units per second chosen so that each tick is
 * a whole number of units. With ticks per quarter, a second is division * 1000000 units and a tick
 * at a tempo of T microseconds per quarter lasts T units. With SMPTE time a tick lasts tickUnits
 * units and tempo changes are ignored. Changes are added after construction or clearChanges, and
 * finish orders them and gives each one its start time before timeAt is used. Overflow saturates
 * to kNever, which add and multiply keep passing on.
 */
#include "TempoMap.h"

#include <algorithm>

namespace {

// a x b, TempoMap::kNever when the product does not fit.
uint64_t multiply(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? TempoMap::kNever : product;
}

}  // namespace

TempoMap::TempoMap(uint16_t division) {
  if (division & 0x8000) {
    const int framesPerSecond = -static_cast<int8_t>(division >> 8);
    const uint64_t ticksPerFrame = division & 0xFF;
    // 29 stands for 29.97 frames a second.
    if (framesPerSecond == 29) {
      // 29.97 (30000/1001) frames a second: a tick lasts 1001/(30000 x tpf) s.
      units = 30000 * ticksPerFrame;
      tickUnits = 1001;
    } else {
      units = static_cast<uint64_t>(framesPerSecond) * ticksPerFrame;
      tickUnits = 1;
    }
  } else {
    // With division 480, a second is 480000000 units, and at 500000 microseconds per quarter a
    // tick lasts 500000 units, 1/960 s.
    units = uint64_t{division} * 1000000;
  }
  clearChanges();
}

void TempoMap::addChange(uint64_t tick, uint32_t microsecondsPerQuarter) {
  // SMPTE timing has no tempo, so changes are dropped.
  if (smpte()) return;
  segments.push_back({tick, 0, microsecondsPerQuarter});
}

void TempoMap::clearChanges() {
  // One segment is left at tick 0, which keeps timeAt's search from coming up empty.
  segments.assign(1, Segment{});
}

void TempoMap::finish() {
  if (smpte()) return;
  // The default tempo at tick 0 stays first: a change at tick 0 replaces it.
  std::stable_sort(segments.begin() + 1, segments.end(),
                   [](const Segment& a, const Segment& b) { return a.tick < b.tick; });
  // The changes are merged into place: each kept segment's start time comes from the one before
  // it. Changes at one tick collapse into one, and the stable sort makes the last one in file
  // order win.
  size_t kept = 0;
  for (size_t i = 1; i < segments.size(); ++i) {
    Segment change = segments[i];
    const Segment& current = segments[kept];
    // At an equal tick the difference is 0, so the time stays the current segment's.
    change.time = add(current.time, multiply(change.tick - current.tick, current.tempo));
    if (change.tick == current.tick) {
      segments[kept].tempo = change.tempo;
    } else {
      segments[++kept] = change;
    }
  }
  segments.resize(kept + 1);
}

uint64_t TempoMap::timeAt(uint64_t tick) const {
  if (smpte()) return multiply(tick, tickUnits);
  // The last segment starting at or before the tick.
  const auto after = std::upper_bound(segments.begin(), segments.end(), tick,
                                      [](uint64_t t, const Segment& segment) { return t < segment.tick; });
  // The first segment is at tick 0, so upper_bound never returns begin and after - 1 is valid.
  const Segment& segment = *(after - 1);
  return add(segment.time, multiply(tick - segment.tick, segment.tempo));
}

int64_t TempoMap::frameOf(uint64_t time, uint64_t unitsPerSecond, uint32_t sampleRate) {
  constexpr auto kLast = static_cast<uint64_t>(INT64_MAX);
  if (time == kNever) return INT64_MAX;
  // Splitting into whole seconds and a remainder keeps the product small. The remainder is rounded
  // to the nearest frame: one tick at 480000000 units a second and 48000 Hz gives (48000000000 +
  // 480000000) / 960000000 = 50.
  const uint64_t seconds = time / unitsPerSecond;
  const uint64_t rest = time % unitsPerSecond;
  const uint64_t whole = multiply(seconds, sampleRate);
  // rest < unitsPerSecond < 2^35 and sampleRate < 2^27: no overflow here.
  const uint64_t part = (2 * rest * sampleRate + unitsPerSecond) / (2 * unitsPerSecond);
  const uint64_t frame = add(whole, part);
  // Frames past INT64_MAX are clamped, as kNever is.
  return frame > kLast ? INT64_MAX : static_cast<int64_t>(frame);
}

double TempoMap::secondsOf(uint64_t time, uint64_t unitsPerSecond) {
  if (time == kNever) return std::numeric_limits<double>::infinity();
  // Converting whole seconds and the fraction separately keeps precision that one large double
  // division would lose.
  return static_cast<double>(time / unitsPerSecond) +
         static_cast<double>(time % unitsPerSecond) / static_cast<double>(unitsPerSecond);
}

uint64_t TempoMap::add(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  // kNever stays kNever: adding anything but 0 to it overflows.
  return __builtin_add_overflow(a, b, &sum) ? kNever : sum;
}
