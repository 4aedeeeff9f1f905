// Event lists of a busy pattern, built before the audio starts: every given
// note on every 1/16 note at 120 bpm and 44.1 kHz, for a run of blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "VstInterface.h"

class BusyPattern {
 public:
  /// One list per block, for blocks of the given lengths in turn.
  BusyPattern(const std::vector<int>& notes, const std::vector<int32_t>& blocks) {
    long start = 0;
    for (int32_t frames : blocks) {
      Block block;
      const long first = static_cast<long>(std::ceil(static_cast<double>(start) / kSixteenth));
      for (long k = first;; ++k) {
        const long frame = static_cast<long>(std::floor(static_cast<double>(k) * kSixteenth));
        if (frame >= start + frames) break;
        for (int note : notes) {
          VstMidiEvent e{};
          e.type = kVstMidiType;
          e.byteSize = sizeof(VstMidiEvent);
          e.deltaFrames = static_cast<VstInt32>(frame - start);
          e.midiData[0] = static_cast<char>(0x90);
          e.midiData[1] = static_cast<char>(note);
          e.midiData[2] = 100;
          block.midi.push_back(e);
        }
      }
      block.frames = frames;
      blocks_.push_back(std::move(block));
      start += frames;
    }
    for (Block& block : blocks_) {
      block.storage.assign(sizeof(VstEvents) + sizeof(VstEvent*) * block.midi.size(), 0);
      auto* list = reinterpret_cast<VstEvents*>(block.storage.data());
      list->numEvents = static_cast<VstInt32>(block.midi.size());
      for (size_t i = 0; i < block.midi.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&block.midi[i]);
    }
  }

  size_t size() const { return blocks_.size(); }
  int32_t frames(size_t block) const { return blocks_[block].frames; }
  VstEvents* events(size_t block) { return reinterpret_cast<VstEvents*>(blocks_[block].storage.data()); }

 private:
  static constexpr double kSixteenth = 44100.0 * 60.0 / 120.0 / 4.0;
  struct Block {
    int32_t frames = 0;
    std::vector<VstMidiEvent> midi;
    std::vector<unsigned char> storage;
  };
  std::vector<Block> blocks_;
};
