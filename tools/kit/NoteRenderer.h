// What renders single notes for the kit export and the note probe: a fresh
// instance of the instrument each time, set up as the tool was told
// (program, chunk, settings or preset), then blocks of its stereo output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MidiMessage.h"

class NoteRenderer {
 public:
  virtual ~NoteRenderer() = default;

  // Ends the instance before (if any) and makes a fresh one with `program`
  // selected (-1: the program it was set up with). False with error set.
  virtual bool freshInstance(int program, std::string& error) = 0;
  // Renders frames (at most blockFrames()) of the current instance with
  // events at their frames inside the block.
  virtual void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) = 0;
  // Ends the current instance.
  virtual void endInstance() = 0;

  virtual int32_t blockFrames() const = 0;
  virtual int sampleRate() const = 0;
};
