// The MIDI events of one render, each at its absolute frame, handed out
// block by block with the frame offset inside the block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MidiEventList.h"

struct ScheduledMidi {
  int64_t frame = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

class MidiSchedule {
 public:
  // Reads the channel messages of a Standard MIDI File, placing each at its
  // time in seconds (which follows the file's tempo changes) times the
  // sample rate. False with error set when the file cannot be read.
  bool loadFile(const std::string& path, double sampleRate, std::string& error);
  // Replaces the events (sorted by frame, equal frames keep their order).
  void setEvents(std::vector<ScheduledMidi> newEvents, int64_t newEndFrame);

  const std::vector<ScheduledMidi>& events() const { return scheduled; }
  // Frame where the music ends: the file's end, or the last event if later.
  int64_t endFrame() const { return end; }

  // The events of the block [start, start + frames), deltaFrames relative to
  // start. Blocks must be asked for in order.
  void takeBlock(int64_t start, int32_t frames, std::vector<MidiMessage>& out);

 private:
  std::vector<ScheduledMidi> scheduled;
  int64_t end = 0;
  size_t cursor = 0;
};
