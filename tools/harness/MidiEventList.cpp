#include "MidiEventList.h"

#include <cstddef>
#include <cstring>

void MidiEventList::build(const std::vector<MidiMessage>& messages) {
  midiEvents.assign(messages.size(), VstMidiEvent{});
  for (size_t i = 0; i < messages.size(); ++i) {
    VstMidiEvent& event = midiEvents[i];
    event.type = kVstMidiType;
    event.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
    event.deltaFrames = messages[i].deltaFrames;
    event.midiData[0] = static_cast<char>(messages[i].status);
    event.midiData[1] = static_cast<char>(messages[i].data1);
    event.midiData[2] = static_cast<char>(messages[i].data2);
  }
  // VstEvents declares two pointer slots; the real list holds as many as
  // there are events, so the record is allocated with room for all of them.
  const size_t slots = messages.size() > 2 ? messages.size() : 2;
  const size_t bytes = offsetof(VstEvents, events) + slots * sizeof(VstEvent*);
  storage = std::make_unique<unsigned char[]>(bytes);
  std::memset(storage.get(), 0, bytes);
  auto* list = reinterpret_cast<VstEvents*>(storage.get());
  list->numEvents = static_cast<VstInt32>(messages.size());
  VstEvent** slot = list->events;
  for (size_t i = 0; i < messages.size(); ++i) slot[i] = reinterpret_cast<VstEvent*>(&midiEvents[i]);
}
