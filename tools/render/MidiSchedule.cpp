#include "MidiSchedule.h"

#include <smf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// libsmf reports why a file is unreadable through GLib's log; the last
// message becomes part of our error text instead of going to stderr.
std::string lastSmfMessage;

void keepSmfMessage(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* message, gpointer /*data*/) {
  if (message) lastSmfMessage = message;
}

int64_t frameOf(double seconds, double sampleRate) {
  return static_cast<int64_t>(std::floor(seconds * sampleRate + 0.5));
}

// Walks one track's events without interpreting them: every length and
// data byte inside the track, a known status for every event, and an
// End of Track. libsmf asserts (and so aborts) on tracks that break these.
std::string trackProblem(const uint8_t* track, size_t size) {
  size_t at = 0;
  auto readLength = [&](uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= size) return false;
      const uint8_t byte = track[at++];
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return true;
    }
    return false;
  };
  uint8_t runningStatus = 0;
  while (at < size) {
    uint32_t delta = 0;
    if (!readLength(delta)) return "a track has a broken event time";
    if (at >= size) return "a track ends inside an event";
    uint8_t status = track[at];
    if (status < 0x80) {
      if (runningStatus == 0) return "a track has data without a status byte";
      status = runningStatus;
    } else {
      ++at;
    }
    if (status < 0xF0) {
      runningStatus = status;
      const size_t dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (size - at < dataBytes) return "a track ends inside an event";
      for (size_t i = 0; i < dataBytes; ++i) {
        if (track[at + i] & 0x80) return "a track has a message with a status byte among its data";
      }
      at += dataBytes;
      continue;
    }
    runningStatus = 0;
    uint8_t metaType = 0;
    if (status == 0xFF) {
      if (at >= size) return "a track ends inside an event";
      metaType = track[at++];
    } else if (status != 0xF0 && status != 0xF7) {
      return "a track holds a system message";
    }
    uint32_t length = 0;
    if (!readLength(length) || length > size - at) return "a track ends inside an event";
    at += length;
    if (status == 0xFF && metaType == 0x2F) return {};
  }
  return "a track has no End of Track";
}

// Checks the file's structure before libsmf parses it: the header, every
// chunk lying inside the file, as many tracks as the header promises, and
// each track's events. Empty text when the file is sound, else what is wrong.
std::string chunkProblem(const std::vector<uint8_t>& data) {
  auto read32 = [&data](size_t at) {
    return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
  };
  if (data.size() < 14 || std::memcmp(data.data(), "MThd", 4) != 0) return "no MIDI file header";
  const uint32_t headerLength = read32(4);
  if (headerLength < 6 || headerLength > data.size() - 8) return "the header is cut short";
  const unsigned tracks = (unsigned{data[10]} << 8) | data[11];
  if (tracks == 0) return "the header announces no tracks";
  unsigned found = 0;
  size_t at = 8 + headerLength;
  while (at < data.size()) {
    if (data.size() - at < 8) return "the file ends inside a chunk header";
    const uint32_t length = read32(at + 4);
    if (length > data.size() - at - 8) return "a chunk runs past the end of the file";
    if (std::memcmp(data.data() + at, "MTrk", 4) == 0) {
      ++found;
      if (std::string problem = trackProblem(data.data() + at + 8, length); !problem.empty()) return problem;
    }
    at += 8 + length;
  }
  if (found < tracks) {
    return "the header announces " + std::to_string(tracks) + " tracks, the file holds " + std::to_string(found);
  }
  return {};
}

}  // namespace

bool MidiSchedule::loadFile(const std::string& path, double sampleRate, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the MIDI file";
    return false;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot read the MIDI file";
    return false;
  }
  if (const std::string problem = chunkProblem(data); !problem.empty()) {
    error = path + ": not a readable Standard MIDI File (" + problem + ")";
    return false;
  }

  lastSmfMessage.clear();
  GLogFunc previous = g_log_set_default_handler(keepSmfMessage, nullptr);
  smf_t* smf = smf_load_from_memory(data.data(), static_cast<int>(data.size()));
  g_log_set_default_handler(previous, nullptr);
  if (!smf) {
    error = path + ": not a readable Standard MIDI File";
    if (!lastSmfMessage.empty()) error += " (" + lastSmfMessage + ")";
    return false;
  }
  if (smf->ppqn <= 0) {
    // libsmf only times files divided into pulses per quarter note.
    smf_delete(smf);
    error = path + ": SMPTE-timed MIDI files are not supported";
    return false;
  }

  std::vector<ScheduledMidi> loaded;
  smf_event_t* event = nullptr;
  while ((event = smf_get_next_event(smf)) != nullptr) {
    if (smf_event_is_metadata(event) || event->midi_buffer_length < 1) continue;
    const uint8_t status = event->midi_buffer[0];
    // Channel messages only; SysEx and system messages are not passed on.
    if (status < 0x80 || status >= 0xF0) continue;
    ScheduledMidi message;
    message.frame = frameOf(event->time_seconds, sampleRate);
    message.status = status;
    message.data1 = event->midi_buffer_length > 1 ? event->midi_buffer[1] & 0x7F : 0;
    message.data2 = event->midi_buffer_length > 2 ? event->midi_buffer[2] & 0x7F : 0;
    loaded.push_back(message);
  }
  const int64_t fileEnd = frameOf(smf_get_length_seconds(smf), sampleRate);
  smf_delete(smf);
  setEvents(std::move(loaded), fileEnd);
  return true;
}

void MidiSchedule::setEvents(std::vector<ScheduledMidi> newEvents, int64_t newEndFrame) {
  scheduled = std::move(newEvents);
  std::stable_sort(scheduled.begin(), scheduled.end(),
                   [](const ScheduledMidi& a, const ScheduledMidi& b) { return a.frame < b.frame; });
  end = std::max<int64_t>(newEndFrame, scheduled.empty() ? 0 : scheduled.back().frame);
  cursor = 0;
}

void MidiSchedule::takeBlock(int64_t start, int32_t frames, std::vector<MidiMessage>& out) {
  out.clear();
  while (cursor < scheduled.size() && scheduled[cursor].frame < start + frames) {
    const ScheduledMidi& next = scheduled[cursor++];
    if (next.frame < start) continue;  // before the first block asked for
    out.push_back({static_cast<VstInt32>(next.frame - start), next.status, next.data1, next.data2});
  }
}
