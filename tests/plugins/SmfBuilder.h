// Writes Standard MIDI Files for the tests: channel messages, tempo changes,
// other meta events and SysEx at absolute ticks, in one track (format 0) or
// several (format 1 unless set otherwise, e.g. the tempo map in a track of
// its own), with ticks per quarter note or SMPTE time, optionally with
// running status, and with foreign chunks between the tracks.
//
// Deltas are written as they come: one of 2^28 ticks or more takes five
// bytes, which no reader may take (tests of broken files use that).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

class SmfBuilder {
 public:
  // Ticks per quarter note, or a division word made by smpte().
  explicit SmfBuilder(uint16_t division) : divisionWord(division) {}

  // The division word of SMPTE time: frames per second (24, 25, 29 for
  // 29.97, 30) negated in the high byte, ticks per frame in the low byte.
  static uint16_t smpte(int framesPerSecond, int ticksPerFrame) {
    return static_cast<uint16_t>((static_cast<uint8_t>(-framesPerSecond) << 8) | (ticksPerFrame & 0xFF));
  }

  void format(uint16_t value) { fileFormat = value; }
  // Leave out a channel status equal to the one before (a SysEx ends the
  // running status; meta events keep it).
  void runningStatus(bool on) { running = on; }

  void tempo(uint32_t tick, uint32_t microsecondsPerQuarter, size_t track = 0) {
    meta(tick, 0x51,
         {static_cast<uint8_t>(microsecondsPerQuarter >> 16), static_cast<uint8_t>(microsecondsPerQuarter >> 8),
          static_cast<uint8_t>(microsecondsPerQuarter)},
         track);
  }
  // A channel message; program change and channel pressure take one data
  // byte (data2 is left out).
  void message(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2, size_t track = 0) {
    const uint8_t kind = status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0) {
      add(track, tick, {status, data1});
    } else {
      add(track, tick, {status, data1, data2});
    }
  }
  void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& data, size_t track = 0) {
    std::vector<uint8_t> event = {0xFF, type};
    appendLength(event, static_cast<uint32_t>(data.size()));
    event.insert(event.end(), data.begin(), data.end());
    add(track, tick, std::move(event));
  }
  // status 0xF0 or 0xF7, then the length and the data as given.
  void sysex(uint32_t tick, uint8_t status, const std::vector<uint8_t>& data, size_t track = 0) {
    std::vector<uint8_t> event = {status};
    appendLength(event, static_cast<uint32_t>(data.size()));
    event.insert(event.end(), data.begin(), data.end());
    add(track, tick, std::move(event));
  }
  // Bytes written as an event after the delta, unchecked.
  void raw(uint32_t tick, std::vector<uint8_t> data, size_t track = 0) { add(track, tick, std::move(data)); }

  // Every track ends at this tick or at its last event, whichever is later.
  void endOfTrack(uint32_t tick) { endTick = tick; }
  // This track ends here (or at its last event); other tracks as above.
  void endOfTrack(uint32_t tick, size_t track) {
    ensureTrack(track);
    trackEnds[track] = tick;
  }
  // A chunk of another kind written before the given track (or, with a
  // track index past the last, after the tracks).
  void foreignChunk(size_t beforeTrack, const std::string& name, const std::vector<uint8_t>& data) {
    foreign.push_back({beforeTrack, name, data});
  }
  // Bytes after everything else.
  void trailing(const std::vector<uint8_t>& data) { junk = data; }

  size_t trackCount() const { return tracks.size(); }

  std::vector<uint8_t> bytes() const {
    const auto count = static_cast<uint16_t>(tracks.size());
    const uint16_t formatWord = fileFormat ? *fileFormat : (count > 1 ? 1 : 0);
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    append16(file, formatWord);
    append16(file, count);
    append16(file, divisionWord);
    for (size_t t = 0; t <= tracks.size(); ++t) {
      for (const Foreign& chunk : foreign) {
        if (chunk.beforeTrack == t || (t == tracks.size() && chunk.beforeTrack > t)) {
          appendChunk(file, chunk.name, chunk.data);
        }
      }
      if (t < tracks.size()) appendChunk(file, "MTrk", trackBytes(t));
    }
    file.insert(file.end(), junk.begin(), junk.end());
    return file;
  }

  void write(const std::string& path) const {
    const std::vector<uint8_t> data = bytes();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }

  // MIDI's variable-length quantity: seven bits a byte, high bit = more.
  static void appendLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int count = 0;
    do {
      groups[count++] = static_cast<uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
  }

 private:
  struct Event {
    uint32_t tick;
    std::vector<uint8_t> data;
  };
  struct Foreign {
    size_t beforeTrack;
    std::string name;
    std::vector<uint8_t> data;
  };

  void ensureTrack(size_t track) {
    if (tracks.size() <= track) {
      tracks.resize(track + 1);
      trackEnds.resize(track + 1);
    }
  }

  void add(size_t track, uint32_t tick, std::vector<uint8_t> data) {
    ensureTrack(track);
    tracks[track].push_back({tick, std::move(data)});
    endTick = std::max(endTick, tick);
  }

  std::vector<uint8_t> trackBytes(size_t t) const {
    std::vector<Event> sorted = tracks[t];
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    std::vector<uint8_t> track;
    uint32_t now = 0;
    uint8_t status = 0;
    for (const Event& event : sorted) {
      appendLength(track, event.tick - now);
      now = event.tick;
      const uint8_t first = event.data.empty() ? 0 : event.data[0];
      const bool channel = first >= 0x80 && first < 0xF0;
      const bool skipStatus = running && channel && first == status;
      track.insert(track.end(), event.data.begin() + (skipStatus ? 1 : 0), event.data.end());
      if (channel) status = first;
      if (first == 0xF0 || first == 0xF7) status = 0;
    }
    const uint32_t last = trackEnds[t] ? *trackEnds[t] : endTick;
    appendLength(track, std::max(last, now) - now);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    return track;
  }

  static void append16(std::vector<uint8_t>& out, uint16_t value) {
    out.insert(out.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  }

  static void appendChunk(std::vector<uint8_t>& file, const std::string& name, const std::vector<uint8_t>& data) {
    file.insert(file.end(), name.begin(), name.end());
    const auto size = static_cast<uint32_t>(data.size());
    file.insert(file.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                             static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    file.insert(file.end(), data.begin(), data.end());
  }

  uint16_t divisionWord;
  std::optional<uint16_t> fileFormat;
  bool running = false;
  uint32_t endTick = 0;
  std::vector<std::vector<Event>> tracks{1};
  std::vector<std::optional<uint32_t>> trackEnds = std::vector<std::optional<uint32_t>>(1);
  std::vector<Foreign> foreign;
  std::vector<uint8_t> junk;
};
