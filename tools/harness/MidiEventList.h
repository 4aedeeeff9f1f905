// A VstEvents list of MIDI events built from plain (frame, status, data)
// tuples, laid out the way a plug-in walks it. The storage stays valid
// until the next build() or the list's destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MidiMessage.h"
#include "VstInterface.h"

class MidiEventList {
 public:
  MidiEventList() = default;
  explicit MidiEventList(const std::vector<MidiMessage>& messages) { build(messages); }
  MidiEventList(const MidiEventList&) = delete;
  MidiEventList& operator=(const MidiEventList&) = delete;

  // Replaces the list's events; every event gets type kVstMidiType and
  // byteSize sizeof(VstMidiEvent).
  void build(const std::vector<MidiMessage>& messages);

  // The list as handed to effProcessEvents.
  VstEvents* events() { return reinterpret_cast<VstEvents*>(storage.get()); }
  int size() const { return static_cast<int>(midiEvents.size()); }
  const VstMidiEvent& event(int i) const { return midiEvents[static_cast<size_t>(i)]; }

 private:
  std::vector<VstMidiEvent> midiEvents;
  std::unique_ptr<unsigned char[]> storage;
};
