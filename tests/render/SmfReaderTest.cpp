// MIDI files that are broken, or readable but easy to get wrong: each row
// says what must come of it, read in the process and run through
// drumrender. A broken file ends with the message (and the byte offset) of
// its first fault and exit status 1; a readable one gives its channel
// messages at their exact frames and renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MidiSchedule.h"
#include "RenderTestSupport.h"
#include "SmfBuilder.h"
#include "SmfReader.h"

namespace {

using render_test::ScratchTest;

// At 500000 microseconds a quarter, a tick lasts 500000 / 480 µs, and 48000 × that / 10^6 = 50
// frames. 480 ticks are therefore 24000 frames.
constexpr uint32_t kRate = 48000;  // a tick at 480 per quarter and 120 bpm: 50 frames

struct Placed {
  int64_t frame;
  uint8_t status;
  uint8_t data1;
  // The defaulted equality lets EXPECT_EQ compare whole vectors, and the operator<< below lets
  // gtest print them.
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "{" << p.frame << ", 0x" << std::hex << int{p.status} << std::dec << ", " << int{p.data1} << "}";
}

struct FileCase {
  const char* what;
  std::function<std::vector<uint8_t>()> make;
  // A broken file: the reader's message. Empty for a readable one.
  std::string error;
  // A readable file: every channel message and where the music ends.
  std::vector<Placed> events;
  // This is the frame the schedule ends on, and the WAV rendered with no tail must be exactly this
  // many frames long.
  int64_t endFrame = 0;
};

// One note at tick 0, End of Track at tick 480. Bytes 0-13 header, 14-21
// the MTrk chunk header (length at 18), 22-25 "00 99 24 64", 26-27 the
// delta "83 60", 28-30 End of Track; 31 bytes in all.
std::vector<uint8_t> oneNote() {
  // The test offsets below depend on this exact layout, which builds on SmfBuilder's defaults,
  // including format 0, which the header cases patch.
  SmfBuilder smf(480);
  smf.message(0, 0x99, 36, 100);
  smf.endOfTrack(480);
  return smf.bytes();
}

// The one-note file with its track's events replaced by these bytes.
std::vector<uint8_t> withTrack(const std::vector<uint8_t>& events) {
  const std::vector<uint8_t> header = oneNote();
  // Keeps the 14-byte header and "MTrk". Events therefore start at byte 22, so an error at byte 23
  // is the second event byte.
  std::vector<uint8_t> file(header.begin(), header.begin() + 18);
  const auto size = static_cast<uint32_t>(events.size());
  // The chunk length is written big-endian: 7 event bytes give 00 00 00 07 and a file of 18 + 4 +
  // 7 = 29 bytes. No End of Track is added, so callers include it when they need one.
  file.insert(file.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                           static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
  file.insert(file.end(), events.begin(), events.end());
  return file;
}

std::vector<uint8_t> patched(std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
  // The bytes overwrite in place and the file does not grow, so at + bytes.size() must not pass
  // the end.
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

// Empty text events every 2^28 - 1 ticks up to `tick`, so that no delta
// needs more than four bytes.
void bridge(SmfBuilder& smf, uint64_t tick, size_t track = 0) {
  constexpr uint32_t kLongestDelta = (1u << 28) - 1;
  // For tick 4294967295 this writes 16 events, since 16 × 268435455 = 4294967280. Because at stays
  // below tick, the cast to 32 bits loses nothing.
  for (uint64_t at = kLongestDelta; at < tick; at += kLongestDelta)
    smf.meta(static_cast<uint32_t>(at), 0x01, {}, track);
}

std::vector<FileCase> fileCases() {
  std::vector<FileCase> cases;
  const auto broken = [&](const char* what, std::function<std::vector<uint8_t>()> make, std::string error) {
    // A broken case expects no events and end frame 0.
    cases.push_back({what, std::move(make), std::move(error), {}, 0});
  };
  const auto readable = [&](const char* what, std::function<std::vector<uint8_t>()> make, std::vector<Placed> events,
                            int64_t endFrame) {
    cases.push_back({what, std::move(make), "", std::move(events), endFrame});
  };

  // --- Header ---------------------------------------------------------------
  broken(
      "empty file", [] { return std::vector<uint8_t>{}; }, "byte 0: not a Standard MIDI File");
  broken(
      "RIFF MIDI instead of MThd",
      [] {
        // Only the four magic bytes change; the rest is still a valid file.
        return patched(oneNote(), 0, {'R', 'I', 'F', 'F'});
      },
      "byte 0: not a Standard MIDI File");
  broken(
      "MThd and no length", [] { return std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0}; },
      "byte 4: the file ends inside the header");
  broken(
      "header cut short",
      [] {
        std::vector<uint8_t> file = oneNote();
        // Keeps "MThd", the length 6 and two more bytes, so 2 of the 6 header bytes are present.
        file.resize(10);
        return file;
      },
      "byte 4: a header of 6 bytes runs past the end of the file (2 bytes left)");
  broken(
      "header length 5",
      [] {
        return patched(oneNote(), 4, {0, 0, 0, 5});
      },
      "byte 4: a header of 5 bytes (6 at least)");
  broken(
      "format 3",
      [] {
        return patched(oneNote(), 8, {0, 3});
      },
      "byte 8: unknown format 3 (0, 1 or 2)");
  broken(
      "no tracks",
      [] {
        return patched(oneNote(), 10, {0, 0});
      },
      "byte 10: the header declares no tracks");
  broken(
      "format 0 declaring two tracks",
      [] {
        return patched(oneNote(), 10, {0, 2});
      },
      "byte 10: a format 0 file has one track, the header declares 2");
  broken(
      "division of 0",
      [] {
        return patched(oneNote(), 12, {0, 0});
      },
      "byte 12: a division of 0 ticks per quarter note");
  broken(
      "SMPTE at 23 frames a second",
      [] {
        // The high division byte holds minus the frame rate in two's complement, so -23 becomes
        // 0xE9.
        return patched(oneNote(), 12, {static_cast<uint8_t>(-23), 40});
      },
      "byte 12: SMPTE time of 23 frames a second (24, 25, 29 or 30)");
  broken(
      "SMPTE with 0 ticks a frame",
      [] {
        return patched(oneNote(), 12, {static_cast<uint8_t>(-25), 0});
      },
      "byte 13: SMPTE time of 0 ticks a frame");

  // --- Chunks ---------------------------------------------------------------
  broken(
      "more tracks declared than present",
      [] {
        // Sets format 1 and 2 tracks. The file ends at byte 31 after the only track.
        return patched(oneNote(), 8, {0, 1, 0, 2});
      },
      "byte 31: the header declares 2 tracks, the file holds 1");
  broken(
      "track chunk cut short",
      [] {
        std::vector<uint8_t> file = oneNote();
        // The chunk declares 9 event bytes (22 to 30), but only 22 to 26 remain. The error points
        // at the length field, byte 18.
        file.resize(27);
        return file;
      },
      "byte 18: a chunk of 9 bytes runs past the end of the file (5 bytes left)");
  broken(
      "file ends inside a chunk header",
      [] {
        std::vector<uint8_t> file = oneNote();
        // Only "MTr" of the second chunk header is present.
        file.resize(17);
        return file;
      },
      "byte 14: the file ends inside a chunk header");
  broken(
      "foreign chunk running past the end",
      [] {
        std::vector<uint8_t> file = oneNote();
        file.resize(14);
        // The length 00 00 01 00 is 256, but only 1, 2 and 3 follow.
        file.insert(file.end(), {'X', 'F', 'I', 'H', 0, 0, 1, 0, 1, 2, 3});
        return file;
      },
      "byte 18: a chunk of 256 bytes runs past the end of the file (3 bytes left)");

  // --- Events ---------------------------------------------------------------
  broken(
      "track without End of Track", [] { return patched(oneNote(), 29, {0x01}); },
      "byte 31: track 1 has no End of Track");
  broken(
      "bytes after End of Track",
      [] {
        // The length grows from 9 to 11 so that the two appended bytes fall inside the track,
        // after its End of Track.
        std::vector<uint8_t> file = patched(oneNote(), 18, {0, 0, 0, 11});
        file.insert(file.end(), {0x00, 0x90});
        return file;
      },
      "byte 31: 2 bytes after the End of Track of track 1");
  broken(
      "second track without End of Track",
      [] {
        SmfBuilder smf(480);
        smf.message(0, 0x99, 36, 100, 0);
        smf.message(0, 0x99, 38, 100, 1);
        std::vector<uint8_t> file = smf.bytes();
        // The second-to-last byte is the 0x2F of the last End of Track. Making it 0x01 turns it
        // into an empty text event. The first track spans bytes 14 to 29 and the second bytes 30
        // to 45, so that track ends at 46.
        file[file.size() - 2] = 0x01;
        return file;
      },
      "byte 46: track 2 has no End of Track");
  broken(
      "meta event longer than its track",
      [] {
        SmfBuilder smf(480);
        // The text declares 10 bytes after its length byte at 25, but only 'a', 'b' and the four
        // End of Track bytes remain, 6 in all.
        smf.raw(0, {0xFF, 0x01, 0x0A, 'a', 'b'});
        return smf.bytes();
      },
      "byte 23: a meta event of 10 bytes runs past the end of track 1 (6 bytes left)");
  broken(
      "SysEx longer than its track",
      [] {
        SmfBuilder smf(480);
        // The length 0x7F is 127, but only the four End of Track bytes follow it.
        smf.raw(0, {0xF0, 0x7F});
        return smf.bytes();
      },
      "byte 23: a SysEx event of 127 bytes runs past the end of track 1 (4 bytes left)");
  broken(
      "delta time of five bytes",
      [] {
        SmfBuilder smf(480);
        smf.message(0, 0x99, 36, 100);
        // 2^28 needs five variable-length bytes, because four hold at most 2^28 − 1. The delta
        // starts at byte 26, after the first message.
        smf.message(1u << 28, 0x89, 36, 0);
        return smf.bytes();
      },
      "byte 26: a delta time longer than 4 bytes");
  broken(
      "meta length of five bytes",
      [] {
        // Each 0x80 has its continuation bit set, so the length runs to a fifth byte. It starts at
        // byte 25.
        return withTrack({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00});
      },
      "byte 25: a meta event length longer than 4 bytes");
  broken(
      "SysEx length of five bytes",
      [] {
        return withTrack({0x00, 0xF7, 0x81, 0x81, 0x81, 0x81, 0x01});
      },
      "byte 24: a SysEx length longer than 4 bytes");
  broken(
      "data byte with no running status",
      [] {
        // The track's first event starts with a data byte, and no status has come before it.
        return withTrack({0x00, 0x24, 0x64, 0x00, 0xFF, 0x2F, 0x00});
      },
      "byte 23: a data byte (0x24) with no running status");
  broken(
      "running status ended by a SysEx",
      [] {
        // The F0 SysEx at byte 27 clears running status, so 0x26 at byte 31 has no status to
        // reuse.
        return withTrack({0x00, 0x99, 0x24, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x26, 0x64, 0x00, 0xFF, 0x2F, 0x00});
      },
      "byte 31: a data byte (0x26) with no running status");
  broken(
      "status byte among the data",
      [] {
        // A second 0x99 stands where the velocity of the first note belongs, at byte 25.
        return withTrack({0x00, 0x99, 0x24, 0x99, 0x26, 0x64, 0x00, 0xFF, 0x2F, 0x00});
      },
      "byte 25: status byte 0x99 inside a channel message (0x99)");
  broken(
      "system common message in a track",
      [] {
        // 0xF2 is a system common status and is rejected. Only F0, F7 and FF are accepted among
        // F-range status bytes.
        return withTrack({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00});
      },
      "byte 23: system message 0xF2 (not allowed in a MIDI file)");
  broken(
      "track ends inside a channel message",
      [] {
        // The error names byte 23, where the message starts, not the end of the track.
        return withTrack({0x00, 0x99, 0x24});
      },
      "byte 23: track 1 ends inside a channel message");
  broken(
      "track ends inside a delta time",
      [] {
        // 0x81 at byte 26 has its continuation bit set and nothing follows it.
        return withTrack({0x00, 0x99, 0x24, 0x64, 0x81});
      },
      "byte 26: track 1 ends inside a delta time");
  broken(
      "track ends after a delta time",
      [] {
        // The delta is complete, but no event follows at byte 27.
        return withTrack({0x00, 0x99, 0x24, 0x64, 0x00});
      },
      "byte 27: track 1 ends inside an event");
  broken(
      "track ends inside a meta event",
      [] {
        return withTrack({0x00, 0xFF});
      },
      "byte 23: track 1 ends inside a meta event");
  broken(
      "tempo event of 2 bytes",
      [] {
        SmfBuilder smf(480);
        // A tempo event must carry exactly three data bytes; both this case and the 4-byte one are
        // rejected.
        smf.meta(0, 0x51, {0x07, 0xA1});
        return smf.bytes();
      },
      "byte 23: a tempo event of 2 bytes (3 expected)");
  broken(
      "tempo event of 4 bytes",
      [] {
        SmfBuilder smf(480);
        smf.meta(0, 0x51, {0x07, 0xA1, 0x20, 0x00});
        return smf.bytes();
      },
      "byte 23: a tempo event of 4 bytes (3 expected)");
  broken(
      "tempo of 0",
      [] {
        SmfBuilder smf(480);
        // The error points at byte 26, the tempo's data after delta, FF, 51 and the length 03.
        smf.tempo(0, 0);
        return smf.bytes();
      },
      "byte 26: a tempo of 0 microseconds per quarter note");

  // --- Readable files that are easy to get wrong ------------------------------
  readable(
      "F0 and F7 SysEx between notes, one of 200 bytes",
      [] {
        // The F0 SysEx comes before the note at the same tick 0, and its 200 bytes need a two-byte
        // length.
        SmfBuilder smf(480);
        smf.sysex(0, 0xF0, std::vector<uint8_t>(200, 0x11));
        smf.message(0, 0x99, 36, 100);
        smf.sysex(240, 0xF7, {0x43, 0x12, 0x00, 0xF7});
        smf.message(480, 0x99, 38, 100);
        return smf.bytes();
      },
      {{0, 0x99, 36}, {24000, 0x99, 38}}, 24000);
  readable(
      "meta events of 300 and 20000 bytes",
      [] {
        SmfBuilder smf(480);
        smf.meta(0, 0x01, std::vector<uint8_t>(300, 'a'));
        smf.meta(100, 0x7F, std::vector<uint8_t>(20000, 0xEE));
        // Tick 960 is 48000 frames, and the End of Track at 1000 ticks gives 50000.
        smf.message(960, 0x99, 38, 100);
        smf.endOfTrack(1000);
        return smf.bytes();
      },
      {{48000, 0x99, 38}}, 50000);
  readable(
      "ticks past 2^31 and 2^32 - 1",
      [] {
        // 1000 ticks a quarter at 1 microsecond a quarter: a nanosecond a tick.
        SmfBuilder smf(1000);
        smf.tempo(0, 1);
        bridge(smf, 4294967295u);
        smf.message(2148483648u, 0x99, 36, 100);
        smf.message(3000000000u, 0x99, 38, 100);
        smf.endOfTrack(4294967295u);
        return smf.bytes();
      },
      // 2.148483648 s x 48000 = 103127.2 frames; 4.294967295 s = 206158.43.
      {{103127, 0x99, 36}, {144000, 0x99, 38}}, 206158);
  readable(
      "foreign chunks before, between and after the tracks, format 1",
      [] {
        // A note in each of three tracks at 0, 480 and 960 ticks gives frames 0, 24000 and 48000.
        SmfBuilder smf(480);
        smf.message(0, 0x99, 36, 100, 0);
        smf.message(480, 0x99, 38, 100, 1);
        smf.message(960, 0x99, 40, 100, 2);
        smf.foreignChunk(0, "XFIH", {1, 2, 3, 4, 5});
        smf.foreignChunk(1, "MTrx", std::vector<uint8_t>(300, 0x90));
        // A second chunk named MThd between tracks is skipped like any foreign chunk.
        smf.foreignChunk(2, "MThd", {0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0});
        smf.foreignChunk(3, "XFKM", {9});
        return smf.bytes();
      },
      {{0, 0x99, 36}, {24000, 0x99, 38}, {48000, 0x99, 40}}, 48000);
  readable(
      "meta events of unknown types keep their delta times",
      [] {
        SmfBuilder smf(480);
        smf.meta(240, 0x60, {1, 2, 3});
        smf.meta(480, 0x7E, std::vector<uint8_t>(130, 0x80));
        // The note only lands at 720 × 50 = 36000 if the deltas of both unknown meta events, 240
        // and 240, are counted.
        smf.message(720, 0x99, 36, 100);
        return smf.bytes();
      },
      {{36000, 0x99, 36}}, 36000);
  readable(
      "tempo and time signature events in two tracks, format 1",
      [] {
        SmfBuilder smf(480);
        // Tempo 500000 holds until tick 960 and 250000 after it. Tick 1440 is 960 × 50 + 480 × 25
        // = 60000 frames, and tick 1920 is 48000 + 960 × 25 = 72000.
        smf.tempo(0, 500000, 0);
        smf.meta(0, 0x58, {4, 2, 24, 8}, 0);
        smf.meta(0, 0x58, {3, 2, 24, 8}, 1);
        smf.message(480, 0x99, 36, 100, 1);
        smf.tempo(960, 250000, 1);
        smf.message(1440, 0x99, 38, 100, 1);
        smf.meta(1440, 0x58, {7, 3, 24, 8}, 2);
        smf.message(1920, 0x89, 38, 0, 2);
        return smf.bytes();
      },
      {{24000, 0x99, 36}, {60000, 0x99, 38}, {72000, 0x89, 38}}, 72000);
  readable(
      "tempo changes at one tick in two tracks: the later track's counts",
      [] {
        SmfBuilder smf(480);
        smf.tempo(0, 1000000, 0);
        // Track 1's 250000 replaces track 0's at tick 0, giving 480 ticks = 0.25 s = 12000 frames.
        // Track 0's tempo would give 48000.
        smf.tempo(0, 250000, 1);
        smf.message(480, 0x99, 36, 100, 2);
        return smf.bytes();
      },
      {{12000, 0x99, 36}}, 12000);
  readable(
      "equal times keep track order, then file order",
      [] {
        SmfBuilder smf(480);
        smf.message(480, 0x89, 36, 0, 1);
        smf.message(480, 0x99, 36, 90, 1);
        smf.message(480, 0x99, 38, 80, 0);
        // Track 0's note comes first at frame 24000, then track 1's two events in the order
        // written.
        return smf.bytes();
      },
      {{24000, 0x99, 38}, {24000, 0x89, 36}, {24000, 0x99, 36}}, 24000);
  readable(
      "format 2: each track its own tempo, one after another",
      [] {
        SmfBuilder smf(480);
        // Each track starts where the one before ended: track 1 at 48000, with its note 0.25 s
        // later at 60000 and its end at 72000. Track 2 falls back to the default tempo, so its
        // second note is 0.5 s on, at 96000.
        smf.format(2);
        smf.message(0, 0x99, 36, 100, 0);
        smf.endOfTrack(960, 0);  // 1 s
        smf.tempo(0, 250000, 1);
        smf.message(480, 0x99, 38, 100, 1);
        smf.endOfTrack(960, 1);  // 0.5 s
        smf.message(0, 0x99, 40, 100, 2);
        smf.message(480, 0x99, 41, 100, 2);
        smf.endOfTrack(480, 2);  // 0.5 s at the default tempo again
        return smf.bytes();
      },
      {{0, 0x99, 36}, {60000, 0x99, 38}, {72000, 0x99, 40}, {96000, 0x99, 41}}, 96000);
  readable(
      "running status across meta events, program change and pressure",
      [] {
        // 83 60 is 3 × 128 + 96 = 480 ticks. 26 50 and 07 reuse the statuses 0x99 and 0xC9 across
        // a meta event, and the programme change and pressure messages take one data byte each.
        return withTrack({0x00, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x83, 0x60, 0x26, 0x50,
                          0x00, 0xC9, 0x05, 0x00, 0x07, 0x00, 0xD9, 0x40, 0x00, 0xFF, 0x2F, 0x00});
      },
      {{0, 0x99, 36}, {24000, 0x99, 38}, {24000, 0xC9, 5}, {24000, 0xC9, 7}, {24000, 0xD9, 64}}, 24000);
  readable(
      "header of 8 bytes and junk after the last track",
      [] {
        // The header length becomes 8, and the two bytes inserted at 14 fill it out, so the track
        // starts at byte 24. The junk after the track is ignored.
        std::vector<uint8_t> file = patched(oneNote(), 4, {0, 0, 0, 8});
        file.insert(file.begin() + 14, {0xAB, 0xCD});
        file.insert(file.end(), {'j', 'u', 'n', 'k', 0xFF});
        return file;
      },
      {{0, 0x99, 36}}, 24000);
  readable(
      "SMPTE 25 frames a second, 40 ticks a frame (tempo ignored)",
      [] {
        // 25 frames × 40 ticks is 1000 ticks a second, so tick 1000 is 1 s = 48000 frames and tick
        // 1001 is 48048, whatever the tempo says.
        SmfBuilder smf(SmfBuilder::smpte(25, 40));
        smf.tempo(0, 250000);
        smf.message(1000, 0x99, 36, 100);
        smf.message(1001, 0x89, 36, 0);
        return smf.bytes();
      },
      {{48000, 0x99, 36}, {48048, 0x89, 36}}, 48048);
  readable(
      "SMPTE 29.97 frames a second, 80 ticks a frame",
      [] {
        SmfBuilder smf(SmfBuilder::smpte(29, 80));
        smf.message(2400, 0x99, 36, 100);  // 1.001 s
        smf.message(1, 0x99, 38, 100);     // 1001/2400000 s = 20.02 frames
        // The note at tick 1 is written after the one at tick 2400 but comes first, so events are
        // ordered by time.
        return smf.bytes();
      },
      {{20, 0x99, 38}, {48048, 0x99, 36}}, 48048);
  return cases;
}

class SmfFileTest : public ScratchTest {};

TEST_F(SmfFileTest, EachFileReadsOrFailsAsItMust) {
  for (const FileCase& c : fileCases()) {
    SCOPED_TRACE(c.what);
    const std::string file = path("case.mid");
    const std::vector<uint8_t> bytes = c.make();
    render_test::writeBytes(file, bytes);

    SmfReader reader;
    // The bytes are read in the process while loadFile reads the same bytes from disk. Both must
    // agree on whether the file is readable.
    const bool read = reader.read(bytes.data(), bytes.size());
    MidiSchedule schedule;
    std::string error;
    const bool loaded = schedule.loadFile(file, kRate, error);
    EXPECT_EQ(read, loaded);

    const plugin_test::RunResult run = drumrender(
        {"--plugin", TROMMEX_FIXED_PATH, "--midi", file, "--rate", "48000", "--tail", "0", "--out", path("case.wav")});
    EXPECT_TRUE(run.exited);
    if (!c.error.empty()) {
      EXPECT_FALSE(read);
      // The message begins with the offset: the whole text must match.
      EXPECT_EQ(reader.error().substr(0, c.error.size()), c.error) << reader.error();
      // loadFile puts the path and a colon before the reader's message.
      EXPECT_EQ(error, file + ": " + reader.error());
      EXPECT_TRUE(reader.messages().empty());
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "drumrender: " + file + ": " + reader.error() + "\n");
      EXPECT_FALSE(render_test::fs::exists(path("case.wav")));
      continue;
    }
    ASSERT_TRUE(loaded) << error;
    std::vector<Placed> events;
    for (const ScheduledMidi& m : schedule.events()) events.push_back({m.frame, m.status, m.data1});
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(schedule.endFrame(), c.endFrame);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(render_test::readWav(path("case.wav")).frames(), c.endFrame);
    render_test::fs::remove(path("case.wav"));
  }
}

// A reader used again forgets what it read before, good or bad.
TEST(SmfReaderTest, ReadingAgainStartsAfresh) {
  SmfBuilder smf(480);
  smf.message(480, 0x99, 36, 100, 0);
  smf.message(960, 0x99, 38, 100, 1);
  const std::vector<uint8_t> good = smf.bytes();
  // A track that starts with a data byte and has no running status.
  const std::vector<uint8_t> bad = withTrack({0x00, 0x24});

  SmfReader reader;
  ASSERT_TRUE(reader.read(good.data(), good.size())) << reader.error();
  EXPECT_EQ(reader.format(), 1);
  EXPECT_EQ(reader.trackCount(), 2);
  EXPECT_EQ(reader.messages().size(), 2u);
  // 480 ticks × 10^6 µs gives units a second, so endTime 960 × 500000 is exactly 1 s, two quarters
  // at the default tempo.
  EXPECT_EQ(reader.unitsPerSecond(), 480000000u);
  EXPECT_EQ(reader.endTime(), 960u * 500000u);

  ASSERT_FALSE(reader.read(bad.data(), bad.size()));
  EXPECT_TRUE(reader.messages().empty());
  // A failed read must clear the messages and end time left by the previous good read.
  EXPECT_EQ(reader.endTime(), 0u);

  ASSERT_TRUE(reader.read(good.data(), good.size())) << reader.error();
  // A successful read clears the error left by the failed one.
  EXPECT_EQ(reader.error(), "");
  EXPECT_EQ(reader.messages().size(), 2u);
}

}  // namespace
