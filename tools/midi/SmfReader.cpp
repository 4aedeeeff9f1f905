/*
 * Parses a Standard MIDI File held in memory in two passes. read checks the header and then walks
 * the chunks until the declared number of MTrk chunks has been read. readTrack appends each
 * track's channel messages with tick times, notes its span, and collects the tempo changes.
 * placeInTime then turns ticks into time units through TempoMap and merges the tracks. Every error
 * goes through fail, which clears all results, so a failed read leaves nothing behind.
 */
#include "SmfReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "TempoMap.h"

namespace {

constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kSysExEscape = 0xF7;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;

// Chunk lengths and header fields are big-endian.
uint32_t read32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

uint16_t read16(const uint8_t* at) {
  return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

std::string hexByte(uint8_t value) {
  char text[8];
  // "0x" plus two hex digits and the terminator take 5 of the 8 bytes.
  std::snprintf(text, sizeof(text), "0x%02X", value);
  return text;
}

std::string trackName(size_t index) {
  // Tracks are numbered from 1 in messages.
  return "track " + std::to_string(index + 1);
}

// A variable-length quantity: seven bits a byte, high bit set on every byte
// but the last, at most four bytes.
enum class Number { ok, tooLong, cutShort };

// The four-byte limit keeps the value within 28 bits. For example, bytes 0x81 0x00 read as 128.
// `at` moves past every byte read, even on failure.
Number readNumber(const uint8_t* data, size_t& at, size_t end, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return Number::cutShort;
    const uint8_t byte = data[at++];
    value = (value << 7) | (byte & 0x7F);
    if (!(byte & 0x80)) return Number::ok;
  }
  return Number::tooLong;
}

// Data bytes after a channel status: one for program change and channel
// pressure, two for the rest.
size_t dataBytesOf(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

// This returns false so that callers can write `return fail(...)`. Clearing every result here
// keeps a failed read from exposing a partial one.
bool SmfReader::fail(size_t offset, const std::string& what) {
  message = "byte " + std::to_string(offset) + ": " + what;
  fileFormat = 0;
  tracks = 0;
  units = 1;
  end = 0;
  channelMessages.clear();
  channelMessages.shrink_to_fit();
  spans.clear();
  tempoChanges.clear();
  return false;
}

bool SmfReader::read(const uint8_t* data, size_t size) {
  // Results of an earlier read are cleared first, whatever this read ends in.
  fileFormat = 0;
  tracks = 0;
  units = 1;
  end = 0;
  message.clear();
  channelMessages.clear();
  spans.clear();
  tempoChanges.clear();

  size_t at = 0;
  if (!readHeader(data, size, at)) return false;

  // Chunks until the declared tracks are read; anything else is skipped.
  while (spans.size() < static_cast<size_t>(tracks)) {
    if (at >= size) {
      return fail(size, "the header declares " + std::to_string(tracks) + " tracks, the file holds " +
                            std::to_string(spans.size()));
    }
    // The 8-byte chunk header must be whole before its length is read.
    if (size - at < 8) return fail(at, "the file ends inside a chunk header");
    const uint32_t length = read32(data + at + 4);
    // The check is written against the bytes left, so at + 8 + length is never computed when it
    // could overflow.
    if (length > size - at - 8) {
      return fail(at + 4, "a chunk of " + std::to_string(length) + " bytes runs past the end of the file (" +
                              std::to_string(size - at - 8) + " bytes left)");
    }
    // Chunks that are not MTrk are not parsed and are skipped by the next line.
    if (std::memcmp(data + at, "MTrk", 4) == 0 && !readTrack(data, at + 8, at + 8 + length)) return false;
    at += 8 + size_t{length};
  }
  // Times stay in ticks until every track and tempo change is known.
  placeInTime();
  return true;
}

bool SmfReader::readHeader(const uint8_t* data, size_t size, size_t& next) {
  if (size < 4 || std::memcmp(data, "MThd", 4) != 0) {
    return fail(0, "not a Standard MIDI File (it does not start with an MThd chunk)");
  }
  // The length field is read only after these 8 bytes are known to be there.
  if (size < 8) return fail(4, "the file ends inside the header");
  const uint32_t length = read32(data + 4);
  if (length < 6) {
    // Built up by appending: GCC 12 warns (wrongly) about overlapping copies
    // in `"literal" + std::to_string(...)` on 32-bit targets.
    std::string message = "a header of ";
    message += std::to_string(length);
    message += " bytes (6 at least)";
    return fail(4, message);
  }
  // This also guarantees that the format, track count and division read below lie inside the file.
  if (length > size - 8) {
    return fail(4, "a header of " + std::to_string(length) + " bytes runs past the end of the file (" +
                       std::to_string(size - 8) + " bytes left)");
  }
  const uint16_t format = read16(data + 8);
  if (format > 2) return fail(8, "unknown format " + std::to_string(format) + " (0, 1 or 2)");
  const uint16_t count = read16(data + 10);
  if (count == 0) return fail(10, "the header declares no tracks");
  if (format == 0 && count != 1) {
    return fail(10, "a format 0 file has one track, the header declares " + std::to_string(count));
  }
  division = read16(data + 12);
  // With the high bit set, the high byte is the negative frame rate and the low byte the ticks per
  // frame: 0xE728 gives -25, which is 25 frames a second, with 40 ticks a frame.
  if (division & 0x8000) {
    const int framesPerSecond = -static_cast<int8_t>(division >> 8);
    if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) {
      return fail(12, "SMPTE time of " + std::to_string(framesPerSecond) + " frames a second (24, 25, 29 or 30)");
    }
    if ((division & 0xFF) == 0) return fail(13, "SMPTE time of 0 ticks a frame");
  } else if (division == 0) {
    return fail(12, "a division of 0 ticks per quarter note");
  }
  fileFormat = format;
  tracks = count;
  // A longer header may carry fields of a later revision: skipped.
  next = 8 + size_t{length};
  return true;
}

bool SmfReader::readTrack(const uint8_t* data, size_t begin, size_t end) {
  const size_t track = spans.size();
  TrackSpan span;
  span.first = channelMessages.size();
  // TempoMap::add saturates, so a track whose deltas overflow ends up with tick TempoMap::kNever
  // instead of wrapping.
  uint64_t tick = 0;
  uint8_t running = 0;  // the last channel status, 0 when none
  size_t at = begin;
  const auto cutShort = [&](size_t offset, const char* what) {
    return fail(offset, trackName(track) + " ends inside " + what);
  };
  const auto readLength = [&](uint32_t& value, const char* what) {
    const size_t start = at;
    switch (readNumber(data, at, end, value)) {
      case Number::ok:
        return true;
      case Number::tooLong:
        return fail(start, std::string(what) + " longer than 4 bytes");
      case Number::cutShort:
        return cutShort(start, what);
    }
    return false;
  };

  while (true) {
    // Running off the chunk without a final End of Track is an error.
    if (at >= end) return fail(end, trackName(track) + " has no End of Track");
    uint32_t delta = 0;
    if (!readLength(delta, "a delta time")) return false;
    tick = TempoMap::add(tick, delta);
    if (at >= end) return cutShort(at, "an event");
    const size_t eventStart = at;
    uint8_t status = data[at];
    // With running status the byte is not consumed here, so it is read below as the first data
    // byte.
    if (status < 0x80) {
      if (running == 0) {
        return fail(at, "a data byte (" + hexByte(status) + ") with no running status");
      }
      status = running;
    } else {
      ++at;
    }

    // Channel statuses 0x80 to 0xEF set the running status.
    if (status < 0xF0) {
      running = status;
      const size_t count = dataBytesOf(status);
      if (end - at < count) return cutShort(eventStart, "a channel message");
      SmfMessage channel;
      channel.time = tick;
      channel.status = status;
      for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = data[at + i];
        // A byte with the high bit set cannot be data, so the message is broken.
        if (byte & 0x80) {
          return fail(at + i, "status byte " + hexByte(byte) + " inside a channel message (" + hexByte(status) + ")");
        }
        (i == 0 ? channel.data1 : channel.data2) = byte;
      }
      at += count;
      channelMessages.push_back(channel);
      continue;
    }

    if (status == kMetaEvent) {
      if (at >= end) return cutShort(eventStart, "a meta event");
      const uint8_t type = data[at++];
      uint32_t length = 0;
      if (!readLength(length, "a meta event length")) return false;
      // This is checked before any meta data is looked at, which keeps the tempo bytes below
      // inside the track.
      if (length > end - at) {
        return fail(eventStart, "a meta event of " + std::to_string(length) + " bytes runs past the end of " +
                                    trackName(track) + " (" + std::to_string(end - at) + " bytes left)");
      }
      if (type == kMetaTempo) {
        if (length != 3) return fail(eventStart, "a tempo event of " + std::to_string(length) + " bytes (3 expected)");
        // The tempo is 3 bytes of microseconds per quarter note: 07 A1 20 is 500000, which is 120
        // bpm.
        const uint32_t tempo = (uint32_t{data[at]} << 16) | (uint32_t{data[at + 1]} << 8) | data[at + 2];
        if (tempo == 0) return fail(at, "a tempo of 0 microseconds per quarter note");
        tempoChanges.push_back({track, tick, tempo});
      }
      at += length;
      if (type == kMetaEndOfTrack) {
        // The End of Track must be the chunk's last event.
        if (at != end) {
          return fail(at, std::to_string(end - at) + " bytes after the End of Track of " + trackName(track));
        }
        break;
      }
      // Meta events exist only in files, never on the wire: the running
      // status goes on across them.
      continue;
    }

    if (status == kSysEx || status == kSysExEscape) {
      uint32_t length = 0;
      if (!readLength(length, "a SysEx length")) return false;
      if (length > end - at) {
        return fail(eventStart, "a SysEx event of " + std::to_string(length) + " bytes runs past the end of " +
                                    trackName(track) + " (" + std::to_string(end - at) + " bytes left)");
      }
      at += length;
      // As on the wire, a system exclusive message ends the running status.
      running = 0;
      continue;
    }

    // What is left is F1 to FE without F7 and FF.
    return fail(eventStart, "system message " + hexByte(status) + " (not allowed in a MIDI file)");
  }

  span.count = channelMessages.size() - span.first;
  // The end tick is used by placeInTime as the track's end time.
  span.endTick = tick;
  spans.push_back(span);
  return true;
}

void SmfReader::placeInTime() {
  TempoMap map(division);
  units = map.unitsPerSecond();
  // placeTrack shifts each message's time by offset and returns the track's end time on the same
  // scale.
  const auto placeTrack = [&](const TrackSpan& span, uint64_t offset) {
    for (size_t i = span.first; i < span.first + span.count; ++i) {
      SmfMessage& channel = channelMessages[i];
      channel.time = TempoMap::add(offset, map.timeAt(channel.time));
    }
    return TempoMap::add(offset, map.timeAt(span.endTick));
  };

  if (fileFormat == 2) {
    // One track after another, each with its own tempo: the messages are in
    // time order already.
    size_t change = 0;
    // Tracks are read in order, so tempoChanges is grouped by track and `change` only moves
    // forward.
    for (size_t track = 0; track < spans.size(); ++track) {
      map.clearChanges();
      for (; change < tempoChanges.size() && tempoChanges[change].track == track; ++change) {
        map.addChange(tempoChanges[change].tick, tempoChanges[change].microsecondsPerQuarter);
      }
      map.finish();
      // end is added up over the tracks, so each one starts where the one before it ended.
      end = placeTrack(spans[track], end);
    }
  } else {
    // Formats 0 and 1 share one tempo map built from every track's changes.
    for (const TempoChange& change : tempoChanges) map.addChange(change.tick, change.microsecondsPerQuarter);
    map.finish();
    // The music ends at the latest track end.
    for (const TrackSpan& span : spans) end = std::max(end, placeTrack(span, 0));
    // Each track is in time order: merging them is one stable sort.
    if (spans.size() > 1) {
      // The sort is stable, so messages at equal times keep track order and then file order.
      std::stable_sort(channelMessages.begin(), channelMessages.end(),
                       [](const SmfMessage& a, const SmfMessage& b) { return a.time < b.time; });
    }
  }
  // The spans and tempo changes only served this conversion.
  spans.clear();
  tempoChanges.clear();
}
