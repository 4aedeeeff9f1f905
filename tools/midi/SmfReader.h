// Reads a Standard MIDI File held in memory: formats 0, 1 and 2, ticks per
// quarter note or SMPTE time, running status, SysEx (F0 and F7) and meta
// events of any length. Chunks other than MThd and MTrk are skipped; bytes
// after the last track the header declares are ignored.
//
// The reader is strict: anything that breaks the file format (a missing or
// short header, a chunk or event running past its end, a length of more than
// four bytes, a data byte without a status, a track without End of Track,
// fewer tracks than declared...) ends the read with a message that starts
// with the byte offset: "byte 1234: ...".
//
// Times follow the tempo changes of every track merged into one tempo map
// (formats 0 and 1); in format 2 each track has its own tempo and starts
// where the one before it ended. Only channel messages (0x80 to 0xEF) are
// kept. The work is linear in the file's size apart from one sort of the
// messages and one of the tempo changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SmfMessage {
  uint64_t time = 0;  // in units of 1/SmfReader::unitsPerSecond() s
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

class SmfReader {
 public:
  // False with error() set when the bytes are not a readable file; the
  // results of an earlier read are gone either way.
  bool read(const uint8_t* data, size_t size);

  int format() const { return fileFormat; }
  int trackCount() const { return tracks; }
  uint64_t unitsPerSecond() const { return units; }
  // Channel messages by time; at equal times in track order, then in the
  // order of the file.
  const std::vector<SmfMessage>& messages() const { return channelMessages; }
  std::vector<SmfMessage> takeMessages() { return std::move(channelMessages); }
  // Where the music ends: the latest End of Track (formats 0 and 1), the
  // last track's in format 2.
  uint64_t endTime() const { return end; }
  const std::string& error() const { return message; }

 private:
  // Where one track's messages lie in channelMessages (their times still
  // ticks while the tracks are read), and the tick of its End of Track.
  struct TrackSpan {
    size_t first = 0;
    size_t count = 0;
    uint64_t endTick = 0;
  };
  struct TempoChange {
    size_t track = 0;
    uint64_t tick = 0;
    uint32_t microsecondsPerQuarter = 0;
  };

  bool readHeader(const uint8_t* data, size_t size, size_t& next);
  bool readTrack(const uint8_t* data, size_t begin, size_t end);
  void placeInTime();
  bool fail(size_t offset, const std::string& what);

  int fileFormat = 0;
  int tracks = 0;
  uint16_t division = 0;
  uint64_t units = 1;
  uint64_t end = 0;
  std::vector<SmfMessage> channelMessages;
  std::vector<TrackSpan> spans;
  std::vector<TempoChange> tempoChanges;
  std::string message;
};
