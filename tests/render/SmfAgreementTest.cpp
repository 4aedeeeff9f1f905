// Our MIDI file reader against an independent one: for every file of a
// corpus made here (formats 0, 1 and 2, running status, SysEx F0 and F7,
// long meta events, tempo changes in several tracks, foreign chunks, many
// tracks, SMPTE time, ticks past 2^31, and seeded random files), every
// note-on must come at the same exact time in seconds, on the same frame at
// 44.1 kHz and in the same order as Python's mido reads it
// (mido_note_times.py works out the times from mido's ticks and tempos).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "SmfBuilder.h"
#include "SmfReader.h"
#include "TempoMap.h"

namespace {

// The same rate goes to the mido script and to TempoMap::frameOf, so the frame columns on both
// sides can be compared.
constexpr uint32_t kRate = 44100;

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every byte is below 0x80, so none can be read as a status byte or as the F7 that ends a SysEx.
std::vector<uint8_t> sevenBitBytes(std::mt19937& random, size_t count) {
  std::vector<uint8_t> data(count);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random() & 0x7F);
  return data;
}

// A file of random content that is still a valid file; the seed picks the
// format, division, tracks and events.
std::vector<uint8_t> randomFile(uint32_t seed) {
  // The engine and seed fix the sequence, so with this standard library a seed gives the same file
  // on every run.
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int format = pick(0, 2);
  static const int kFrameRates[] = {24, 25, 29, 30};
  // About one file in four uses SMPTE time, and the rest use ticks per quarter note.
  const uint16_t division = pick(0, 3) == 0 ? SmfBuilder::smpte(kFrameRates[pick(0, 3)], pick(1, 255))
                                            : static_cast<uint16_t>(pick(1, 32767));
  SmfBuilder smf(division);
  smf.format(static_cast<uint16_t>(format));
  smf.runningStatus(pick(0, 1) == 1);
  // Format 0 allows one track, and the reader rejects a format 0 header that declares more.
  const size_t tracks = format == 0 ? 1 : static_cast<size_t>(pick(1, 12));
  for (size_t track = 0; track < tracks; ++track) {
    uint32_t tick = 0;
    const int events = pick(0, 60);
    for (int e = 0; e < events; ++e) {
      const int gap = pick(0, 99);
      // The gaps are 0 with chance 40%, 1 to 500 with 40%, up to 100000 with 15%, and up to 2^22
      // with 5%. A single gap fits a four-byte delta, and 60 gaps of at most 2^22 stay below 2^32.
      tick += static_cast<uint32_t>(gap < 40   ? 0
                                    : gap < 80 ? pick(1, 500)
                                    : gap < 95 ? pick(501, 100000)
                                               : pick(100001, 1 << 22));
      const auto channel = static_cast<uint8_t>(pick(0, 15));
      const auto data1 = static_cast<uint8_t>(pick(0, 127));
      const auto data2 = static_cast<uint8_t>(pick(0, 127));
      const int kind = pick(0, 99);
      // The shares are 50% note-on, 10% note-off, 14% other channel messages, 10% tempo, 4% text,
      // 2% 0x7F, 2% time signature, 2% sequence number and 6% SysEx.
      if (kind < 50) {
        smf.message(tick, 0x90 | channel, data1, data2, track);
      } else if (kind < 60) {
        smf.message(tick, 0x80 | channel, data1, data2, track);
      } else if (kind < 74) {
        static const uint8_t kOthers[] = {0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
        smf.message(tick, kOthers[pick(0, 4)] | channel, data1, data2, track);
      } else if (kind < 84) {
        // The tempo is at least 1, because the reader rejects a tempo of 0, and at most 0xFFFFFF,
        // which fits the three tempo bytes.
        smf.tempo(tick, static_cast<uint32_t>(pick(1, 0xFFFFFF)), track);
      } else if (kind < 88) {
        std::vector<uint8_t> text(static_cast<size_t>(pick(0, 300)));
        for (uint8_t& byte : text) byte = static_cast<uint8_t>(random());
        smf.meta(tick, static_cast<uint8_t>(pick(1, 7)), text, track);
      } else if (kind < 90) {
        smf.meta(tick, 0x7F, sevenBitBytes(random, static_cast<size_t>(pick(0, 2000))), track);
      } else if (kind < 92) {
        smf.meta(tick, 0x58, {static_cast<uint8_t>(pick(1, 12)), static_cast<uint8_t>(pick(0, 5)), 24, 8}, track);
      } else if (kind < 94) {
        // A sequence number. (Not a meta type unknown to mido: version 1.2.10
        // drops the delta time of those; the reader's own tests cover them.)
        smf.meta(tick, 0x00, sevenBitBytes(random, 2), track);
      } else if (kind < 97) {
        std::vector<uint8_t> sysex = sevenBitBytes(random, static_cast<size_t>(pick(0, 300)));
        // An F0 SysEx carries its own closing F7 inside its length.
        sysex.push_back(0xF7);
        smf.sysex(tick, 0xF0, sysex, track);
      } else {
        smf.sysex(tick, 0xF7, sevenBitBytes(random, static_cast<size_t>(pick(0, 10))), track);
      }
    }
    // An explicit End of Track comes at most 1000 ticks after the last event, so the track can end
    // later than its music.
    if (pick(0, 1) == 1) smf.endOfTrack(tick + static_cast<uint32_t>(pick(0, 1000)), track);
  }
  for (int chunk = pick(0, 2); chunk > 0; --chunk) {
    // The index runs from 0 to the number of tracks, so a chunk can land before, between or after
    // the tracks.
    smf.foreignChunk(static_cast<size_t>(pick(0, static_cast<int>(tracks))), "XFIH",
                     sevenBitBytes(random, static_cast<size_t>(pick(0, 50))));
  }
  if (pick(0, 1) == 1) smf.trailing(sevenBitBytes(random, static_cast<size_t>(pick(1, 20))));
  return smf.bytes();
}

std::vector<CorpusFile> corpus() {
  std::vector<CorpusFile> files;
  {
    // Velocities run from 1 to 64, so no note-on here has velocity 0. Program changes and pitch
    // bends come between the notes, so running status must switch back and forth.
    SmfBuilder smf(96);
    smf.runningStatus(true);
    smf.tempo(37, 123457);
    smf.tempo(211, 654321);
    smf.tempo(1000, 33333);
    for (uint32_t i = 0; i < 64; ++i) {
      smf.message(i * 23, 0x99, static_cast<uint8_t>(36 + i % 8), static_cast<uint8_t>(1 + i), 0);
      smf.message(i * 23 + 11, 0x89, static_cast<uint8_t>(36 + i % 8), 0, 0);
      if (i % 9 == 0) smf.message(i * 23 + 5, 0xC9, static_cast<uint8_t>(i), 0);
      if (i % 7 == 0) smf.message(i * 23 + 6, 0xE0, 0, static_cast<uint8_t>(i));
    }
    files.push_back({"format 0 with running status", smf.bytes()});
  }
  {
    // Tempo changes sit in tracks 0, 2 and 3, two of them at tick 1500, so both sides must merge
    // every track's tempo map the same way.
    SmfBuilder smf(480);
    smf.tempo(0, 500000, 0);
    smf.meta(0, 0x58, {4, 2, 24, 8}, 0);
    smf.meta(0, 0x58, {6, 3, 24, 8}, 1);
    smf.tempo(700, 410000, 2);
    smf.tempo(1500, 980000, 3);
    smf.tempo(1500, 300000, 0);
    smf.tempo(2900, 120000, 2);
    for (uint32_t i = 0; i < 40; ++i) {
      for (size_t track = 1; track < 4; ++track) {
        smf.message(i * 97 + static_cast<uint32_t>(track) * 13, static_cast<uint8_t>(0x90 | track),
                    static_cast<uint8_t>(40 + track), 100, track);
      }
    }
    files.push_back({"format 1, tempo changes in several tracks", smf.bytes()});
  }
  {
    SmfBuilder smf(192);
    smf.format(2);
    for (size_t track = 0; track < 3; ++track) {
      // Track 1 gets no tempo at tick 0, so its first 500 ticks show which tempo a format 2 track
      // starts from.
      if (track != 1) smf.tempo(0, 300000 + 100000 * static_cast<uint32_t>(track), track);
      smf.tempo(500, 800000, track);
      for (uint32_t i = 0; i < 10; ++i) smf.message(i * 150, 0x99, static_cast<uint8_t>(36 + i), 90, track);
      smf.endOfTrack(1600 + 100 * static_cast<uint32_t>(track), track);
    }
    files.push_back({"format 2, each track its own tempo", smf.bytes()});
  }
  {
    SmfBuilder smf(480);
    smf.runningStatus(true);
    // With the closing F7 the SysEx is 201 bytes, so its length needs two bytes. Later, 128 and
    // 300 need two length bytes and 20000 needs three.
    std::vector<uint8_t> sysex(200, 0x21);
    sysex.push_back(0xF7);
    smf.message(0, 0x99, 36, 100);
    smf.sysex(10, 0xF0, sysex);
    smf.message(20, 0x99, 38, 100);
    smf.sysex(30, 0xF0, {0x43, 0x12});
    smf.sysex(40, 0xF7, {0x00, 0x01, 0xF7});
    smf.message(50, 0x99, 40, 100);
    smf.meta(60, 0x01, std::vector<uint8_t>(128, 'x'));
    smf.message(70, 0x99, 41, 100);
    smf.meta(80, 0x7F, std::vector<uint8_t>(20000, 0x55));
    smf.message(90, 0x99, 42, 100);
    smf.meta(100, 0x05, std::vector<uint8_t>(300, 'l'));
    smf.message(110, 0x99, 43, 100);
    files.push_back({"SysEx F0 and F7, meta events of 128 bytes and more", smf.bytes()});
  }
  {
    SmfBuilder smf(240);
    for (size_t track = 0; track < 3; ++track) {
      smf.message(100 * static_cast<uint32_t>(track), 0x99, static_cast<uint8_t>(36 + track), 100, track);
    }
    smf.tempo(150, 200000, 1);
    // The chunks go at indices 0 to 3 around the 3 tracks.
    smf.foreignChunk(0, "XFIH", {1, 2, 3});
    smf.foreignChunk(1, "MTrX", std::vector<uint8_t>(40, 0x90));
    smf.foreignChunk(2, "XFKM", {});
    smf.foreignChunk(3, "XFTR", {7, 7});
    smf.trailing({'j', 'u', 'n', 'k'});
    files.push_back({"foreign chunks and trailing junk", smf.bytes()});
  }
  {
    SmfBuilder smf(480);
    for (size_t track = 0; track < 1001; ++track) {
      const auto t = static_cast<uint32_t>(track);
      // Notes cycle through all 16 channels. Every 50th track also sets a tempo, and the largest,
      // 200000 + 1000 × 1000, still fits 24 bits.
      smf.message(t * 7 % 1000, 0x90 | (t % 16), static_cast<uint8_t>(t % 128), 64, track);
      if (track % 50 == 0) smf.tempo(t * 3, 200000 + 1000 * t, track);
    }
    files.push_back({"1001 tracks", smf.bytes()});
  }
  // The pairs include 1 tick a frame and 255 ticks a frame, the extremes of the low division byte.
  for (const auto& [fps, ticks] : std::vector<std::pair<int, int>>{{24, 4}, {25, 40}, {29, 80}, {30, 255}, {29, 1}}) {
    SmfBuilder smf(SmfBuilder::smpte(fps, ticks));
    smf.tempo(10, 250000);
    for (uint32_t i = 0; i < 30; ++i) smf.message(i * 37, 0x99, static_cast<uint8_t>(36 + i % 5), 100);
    files.push_back({"SMPTE " + std::to_string(fps) + " x " + std::to_string(ticks), smf.bytes()});
  }
  {
    SmfBuilder smf(1000);
    // At 1000 ticks a quarter and 1 microsecond a quarter, a tick is a nanosecond, so 4000000000
    // ticks come to 4 s.
    smf.tempo(0, 1);
    constexpr uint32_t kLongestDelta = (1u << 28) - 1;
    // Empty text events every 2^28 − 1 ticks keep each delta within four bytes.
    for (uint32_t at = kLongestDelta; at < 4000000000u; at += kLongestDelta) smf.meta(at, 0x01, {});
    // Ticks 2^31 − 1 and 2^31 sit on either side of the signed 32-bit limit, and 4000000000 is
    // close to 2^32.
    smf.message(2147483647u, 0x99, 36, 100);
    smf.message(2147483648u, 0x99, 37, 100);
    smf.message(4000000000u, 0x99, 38, 100);
    files.push_back({"ticks past 2^31", smf.bytes()});
  }
  // Twelve seeded random files follow the hand-made cases.
  for (uint32_t seed = 1; seed <= 12; ++seed) files.push_back({"random " + std::to_string(seed), randomFile(seed)});
  return files;
}

std::vector<std::string> ourNoteOns(const std::vector<uint8_t>& bytes) {
  SmfReader reader;
  EXPECT_TRUE(reader.read(bytes.data(), bytes.size())) << reader.error();
  std::vector<std::string> lines;
  // Message times are counted in these units, so time / units is seconds. For example, with
  // 480000000 units a second, a time of 240000000 reduces by the gcd to 1/2.
  const uint64_t units = reader.unitsPerSecond();
  for (const SmfMessage& m : reader.messages()) {
    // Only the status nibble is tested, so a note-on with velocity 0 is listed too.
    if ((m.status & 0xF0) != 0x90) continue;
    const uint64_t divisor = std::gcd(m.time, units);
    char line[128];
    // Each line holds the exact seconds as a reduced fraction, then the frame, channel, note and
    // velocity. Each line must equal the mido script's line, text for text.
    std::snprintf(line, sizeof(line), "%llu/%llu %lld %d %d %d", static_cast<unsigned long long>(m.time / divisor),
                  static_cast<unsigned long long>(units / divisor),
                  static_cast<long long>(TempoMap::frameOf(m.time, units, kRate)), m.status & 0x0F, m.data1, m.data2);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class SmfAgreementTest : public render_test::ScratchTest {};

TEST_F(SmfAgreementTest, NoteOnTimesMatchMido) {
  size_t noteOns = 0;
  for (const CorpusFile& file : corpus()) {
    SCOPED_TRACE(file.name);
    // The same path is overwritten for each file of the corpus.
    const std::string midi = path("corpus.mid");
    render_test::writeBytes(midi, file.bytes);
    const plugin_test::RunResult mido =
        plugin_test::runTool(PYTHON3_PATH, {MIDO_SCRIPT, midi, std::to_string(kRate)}, dir);
    ASSERT_EQ(mido.exitCode, 0) << mido.err;
    const std::vector<std::string> expected = lines(mido.out);
    const std::vector<std::string> ours = ourNoteOns(file.bytes);
    // This checks for the prefix "random". A random file may hold no note-on at all, since it can
    // have 0 events.
    if (file.name.rfind("random", 0) != 0) {
      EXPECT_FALSE(ours.empty()) << "the file is meant to hold notes";
    }
    noteOns += ours.size();
    // ASSERT stops at the first file whose count differs, before the lines are compared.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], expected[i]) << "note-on " << i;
  }
  // The fixed files hold 1377 note-ons (64 + 120 + 30 + 6 + 3 + 1001 + 150 + 3), so the random
  // ones must add more than 623.
  EXPECT_GT(noteOns, 2000u);
}

}  // namespace
