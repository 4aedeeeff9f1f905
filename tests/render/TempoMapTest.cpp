// Exact times and frames: rounding to the nearest frame with halves going
// up, SMPTE rates, tempo changes at one tick, and times too large to hold,
// which saturate instead of wrapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "TempoMap.h"

namespace {

struct FrameCase {
  const char* what;
  uint16_t division;
  std::vector<std::pair<uint64_t, uint32_t>> changes;  // tick, microseconds per quarter
  uint64_t tick;
  uint32_t rate;
  int64_t frame;
};

TEST(TempoMapTest, TicksBecomeTheNearestFrame) {
  const FrameCase cases[] = {
      {"default tempo, 480 a quarter, 48 kHz: 50 frames a tick", 480, {}, 7, 48000, 350},
      {"default tempo at 44.1 kHz: 45.9375 frames a tick", 480, {}, 1, 44100, 46},
      {"just under half a frame rounds down", 441, {{0, 5}}, 999, 44100, 0},
      {"exactly half a frame rounds up", 441, {{0, 5}}, 1000, 44100, 1},
      {"a change at tick 0 replaces the default", 480, {{0, 250000}}, 480, 48000, 12000},
      {"changes given out of order", 480, {{960, 1000000}, {480, 250000}}, 1440, 48000, 24000 + 12000 + 48000},
      {"of two changes at one tick the later counts", 480, {{480, 1000000}, {480, 250000}}, 960, 48000, 24000 + 12000},
      {"slowest tempo, one tick a quarter", 1, {{0, 0xFFFFFF}}, 1000, 8000, 134217720},
      {"SMPTE 24 x 4", static_cast<uint16_t>((0x100 - 24) << 8 | 4), {{0, 1}}, 96, 44100, 44100},
      {"SMPTE 30 x 100, tempo ignored", static_cast<uint16_t>((0x100 - 30) << 8 | 100), {{0, 1}}, 3001, 48000, 48016},
      {"SMPTE 29.97 x 255", static_cast<uint16_t>((0x100 - 29) << 8 | 255), {}, 7650, 30000, 30030},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempoMap map(c.division);
    for (const auto& [tick, tempo] : c.changes) map.addChange(tick, tempo);
    map.finish();
    EXPECT_EQ(TempoMap::frameOf(map.timeAt(c.tick), map.unitsPerSecond(), c.rate), c.frame);
  }
}

TEST(TempoMapTest, UnitsAreExactFractionsOfASecond) {
  EXPECT_EQ(TempoMap(480).unitsPerSecond(), 480000000u);
  EXPECT_EQ(TempoMap(static_cast<uint16_t>((0x100 - 25) << 8 | 40)).unitsPerSecond(), 1000u);
  TempoMap ntsc(static_cast<uint16_t>((0x100 - 29) << 8 | 80));
  EXPECT_EQ(ntsc.unitsPerSecond(), 2400000u);
  EXPECT_EQ(ntsc.timeAt(2400), 2400u * 1001u);
  EXPECT_DOUBLE_EQ(TempoMap::secondsOf(ntsc.timeAt(2400), ntsc.unitsPerSecond()), 1.001);
}

TEST(TempoMapTest, TimesTooLargeSaturate) {
  TempoMap map(1);
  map.addChange(0, 0xFFFFFF);
  map.finish();
  // 2^41 ticks of 2^24 - 1 microseconds pass 2^64 units: never, not a
  // wrapped time; 2^40 of them still fit.
  EXPECT_EQ(map.timeAt(uint64_t{1} << 41), TempoMap::kNever);
  EXPECT_EQ(map.timeAt(uint64_t{1} << 40), (uint64_t{1} << 40) * 0xFFFFFF);
  // A change whose start lies past the end of time.
  TempoMap late(1);
  late.addChange(uint64_t{1} << 62, 1);
  late.finish();
  EXPECT_EQ(late.timeAt(uint64_t{1} << 45), (uint64_t{1} << 45) * 500000);
  EXPECT_EQ(late.timeAt(uint64_t{1} << 46), TempoMap::kNever);
  EXPECT_EQ(late.timeAt((uint64_t{1} << 62) + 1), TempoMap::kNever);

  EXPECT_EQ(TempoMap::frameOf(TempoMap::kNever, 1000, 48000), INT64_MAX);
  EXPECT_EQ(TempoMap::secondsOf(TempoMap::kNever, 1000), std::numeric_limits<double>::infinity());
  // A time that fits but whose frame does not.
  EXPECT_EQ(TempoMap::frameOf(TempoMap::kNever - 1, 1, 384000), INT64_MAX);
  EXPECT_EQ(TempoMap::frameOf(uint64_t{1} << 45, 1, 1 << 18), INT64_MAX);
  EXPECT_EQ(TempoMap::frameOf(uint64_t{1} << 44, 1, 1 << 18), int64_t{1} << 62);
  EXPECT_EQ(TempoMap::add(TempoMap::kNever - 1, 2), TempoMap::kNever);
  EXPECT_EQ(TempoMap::add(5, 7), 12u);
}

}  // namespace
