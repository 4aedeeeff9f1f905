// One short MIDI message at a frame of the next block: what the tools hand
// an instrument host, whatever the plug-in format.
#pragma once

#include <cstdint>

struct MidiMessage {
  int32_t deltaFrames = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};
