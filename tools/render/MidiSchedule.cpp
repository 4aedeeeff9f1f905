#include "MidiSchedule.h"

#include <smf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

}  // namespace

bool MidiSchedule::loadFile(const std::string& path, double sampleRate, std::string& error) {
  FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) {
    error = path + ": cannot open the MIDI file";
    return false;
  }
  std::fclose(probe);

  lastSmfMessage.clear();
  GLogFunc previous = g_log_set_default_handler(keepSmfMessage, nullptr);
  smf_t* smf = smf_load(path.c_str());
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
