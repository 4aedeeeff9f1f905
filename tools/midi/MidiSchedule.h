// The MIDI events of one render, each at its absolute frame, handed out
// block by block with the frame offset inside the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MidiMessage.h"

struct ScheduledMidi {
  int64_t frame = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

class MidiSchedule {
 public:
  // The largest MIDI file read: far more than any real song needs, little
  // enough to hold in memory with its events.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  // Reads the channel messages of a Standard MIDI File (see SmfReader),
  // placing each at the frame nearest to its time (which follows the
  // file's tempo changes). False with error set ("PATH: why") when the file
  // cannot be read, is no regular file, is larger than kMaxFileBytes or
  // breaks the file format.
  bool loadFile(const std::string& path, uint32_t sampleRate, std::string& error);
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
