// A stand-in host for the Brakkum2 tests: records every request the plug-in
// sends and answers audioMasterVersion, so tests can see what reached it.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "Drum2Plugin.h"
#include "VstInterface.h"

class TestHost {
 public:
  /// Every opcode the plug-ins sent, in order.
  static std::vector<VstInt32>& calls() {
    static std::vector<VstInt32> log;
    return log;
  }

  static VstIntPtr VSTCALLBACK callback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/, VstIntPtr /*value*/,
                                        void* /*ptr*/, float /*opt*/) {
    calls().push_back(opcode);
    return opcode == audioMasterVersion ? 2400 : 0;
  }

  static int count(VstInt32 opcode) {
    int n = 0;
    for (VstInt32 c : calls()) n += c == opcode;
    return n;
  }
};

/// A plug-in created the way the entry point creates it and closed through
/// effClose, with helpers to talk to it as a host does.
class HostedDrum2 {
 public:
  HostedDrum2() : plugin(static_cast<Drum2Plugin*>(createEffectInstance(TestHost::callback))) {
    effect = plugin->getAeffect();
  }
  ~HostedDrum2() { dispatch(effClose); }
  HostedDrum2(const HostedDrum2&) = delete;
  HostedDrum2& operator=(const HostedDrum2&) = delete;

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }

  /// Hands the plug-in one list of note-ons: {MIDI note, velocity, frame}.
  struct Note {
    int note;
    int velocity;
    VstInt32 frame;
    unsigned char status = 0x90;
  };
  void play(std::initializer_list<Note> notes) {
    std::vector<VstMidiEvent> midi;
    for (const Note& n : notes) {
      VstMidiEvent e{};
      e.type = kVstMidiType;
      e.byteSize = sizeof(VstMidiEvent);
      e.deltaFrames = n.frame;
      e.midiData[0] = static_cast<char>(n.status);
      e.midiData[1] = static_cast<char>(n.note);
      e.midiData[2] = static_cast<char>(n.velocity);
      midi.push_back(e);
    }
    // VstEvents ends in a two-entry array; give it room for all of them.
    std::vector<unsigned char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<VstInt32>(midi.size());
    for (size_t i = 0; i < midi.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    dispatch(effProcessEvents, 0, 0, list);
  }

  /// One replacing process call of n frames into l and r.
  void process(float* l, float* r, VstInt32 n) {
    float* outputs[2] = {l, r};
    effect->processReplacing(effect, nullptr, outputs, n);
  }

  Drum2Plugin* plugin;
  AEffect* effect;
};
