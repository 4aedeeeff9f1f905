/*
 * Builds the event list for a render, either from a Standard MIDI File or from events handed in.
 * loadFile reads the file with a size limit and parses it with SmfReader. It places each message
 * at a frame through TempoMap::frameOf and then goes through setEvents like any other source.
 * takeBlock then hands events out through a cursor that setEvents resets.
 */
#include "MidiSchedule.h"

#include <algorithm>

#include "BoundedFile.h"
#include "SmfReader.h"
#include "TempoMap.h"

bool MidiSchedule::loadFile(const std::string& path, uint32_t sampleRate, std::string& error) {
  std::vector<uint8_t> bytes;
  BoundedFile file("MIDI file", kMaxFileBytes);
  if (!file.read(path, bytes)) {
    error = file.error();
    return false;
  }
  SmfReader reader;
  if (!reader.read(bytes.data(), bytes.size())) {
    error = path + ": " + reader.error();
    return false;
  }
  // The file bytes are freed here, before the event list is built, to keep peak memory lower.
  bytes = {};

  const uint64_t units = reader.unitsPerSecond();
  std::vector<ScheduledMidi> loaded;
  {
    // This scope frees the reader's messages before setEvents takes the converted list.
    const std::vector<SmfMessage> messages = reader.takeMessages();
    loaded.reserve(messages.size());
    for (const SmfMessage& message : messages) {
      loaded.push_back(
          {TempoMap::frameOf(message.time, units, sampleRate), message.status, message.data1, message.data2});
    }
  }
  setEvents(std::move(loaded), TempoMap::frameOf(reader.endTime(), units, sampleRate));
  return true;
}

void MidiSchedule::setEvents(std::vector<ScheduledMidi> newEvents, int64_t newEndFrame) {
  scheduled = std::move(newEvents);
  const auto earlier = [](const ScheduledMidi& a, const ScheduledMidi& b) { return a.frame < b.frame; };
  // The reader's messages come in time order and frameOf never decreases, so the sort runs only
  // for lists handed in out of order.
  if (!std::is_sorted(scheduled.begin(), scheduled.end(), earlier)) {
    std::stable_sort(scheduled.begin(), scheduled.end(), earlier);
  }
  end = std::max<int64_t>(newEndFrame, scheduled.empty() ? 0 : scheduled.back().frame);
  // Resetting the cursor makes the next takeBlock start from the first event again.
  cursor = 0;
}

void MidiSchedule::takeBlock(int64_t start, int32_t frames, std::vector<MidiMessage>& out) {
  out.clear();
  // Events earlier than start are consumed without being handed out, so a block asked for out of
  // order loses them.
  while (cursor < scheduled.size() && scheduled[cursor].frame < start + frames) {
    const ScheduledMidi& next = scheduled[cursor++];
    if (next.frame < start) continue;  // before the first block asked for
    out.push_back({static_cast<int32_t>(next.frame - start), next.status, next.data1, next.data2});
  }
}
