// Writes small Standard MIDI Files for the tests: channel messages and
// tempo changes at absolute ticks, in one track (format 0) or several
// (format 1, e.g. the tempo map in a track of its own).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class SmfBuilder {
 public:
  explicit SmfBuilder(uint16_t ticksPerQuarter) : ppqn(ticksPerQuarter) {}

  void tempo(uint32_t tick, uint32_t microsecondsPerQuarter, size_t track = 0) {
    add(track, tick,
        {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
         static_cast<uint8_t>(microsecondsPerQuarter >> 8), static_cast<uint8_t>(microsecondsPerQuarter)});
  }
  void message(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2, size_t track = 0) {
    add(track, tick, {status, data1, data2});
  }
  void endOfTrack(uint32_t tick) { endTick = tick; }

  std::vector<uint8_t> bytes() const {
    const auto count = static_cast<uint16_t>(tracks.size());
    std::vector<uint8_t> file = {'M',
                                 'T',
                                 'h',
                                 'd',
                                 0,
                                 0,
                                 0,
                                 6,
                                 0,
                                 static_cast<uint8_t>(count > 1 ? 1 : 0),
                                 static_cast<uint8_t>(count >> 8),
                                 static_cast<uint8_t>(count),
                                 static_cast<uint8_t>(ppqn >> 8),
                                 static_cast<uint8_t>(ppqn)};
    for (const std::vector<Event>& events : tracks) {
      std::vector<Event> sorted = events;
      std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
      std::vector<uint8_t> track;
      uint32_t now = 0;
      for (const Event& event : sorted) {
        appendLength(track, event.tick - now);
        now = event.tick;
        track.insert(track.end(), event.data.begin(), event.data.end());
      }
      appendLength(track, std::max(endTick, now) - now);
      track.insert(track.end(), {0xFF, 0x2F, 0x00});
      file.insert(file.end(), {'M', 'T', 'r', 'k'});
      const auto size = static_cast<uint32_t>(track.size());
      file.insert(file.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
      file.insert(file.end(), track.begin(), track.end());
    }
    return file;
  }

  void write(const std::string& path) const {
    const std::vector<uint8_t> data = bytes();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }

 private:
  struct Event {
    uint32_t tick;
    std::vector<uint8_t> data;
  };

  void add(size_t track, uint32_t tick, std::vector<uint8_t> data) {
    if (tracks.size() <= track) tracks.resize(track + 1);
    tracks[track].push_back({tick, std::move(data)});
    endTick = std::max(endTick, tick);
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

  uint16_t ppqn;
  uint32_t endTick = 0;
  std::vector<std::vector<Event>> tracks{1};
};
