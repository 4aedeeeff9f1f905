// One running LV2 instance of a drum instrument: the adapter between the
// LV2 core interface and an Instrument. Ports (Lv2PortLayout.h), in index
// order: the event input (an atom sequence of MIDI), the left and right
// audio outputs, one control input per parameter in parameter order, then
// the kit setup's controls and, in the Multi plug-in, the voices' and the
// return's stereo outputs (Lv2SetupPorts).
//
// run() takes every control value at its start, then every note-on of the
// sequence as the kit setup hears it at its frame, then renders the block
// (a voice set to its own output into its pair where connected), in one piece
// like the VST 2.4 build renders a process call, so both give the same
// samples. It neither allocates, locks nor calls the system: the room for
// blocks is reserved at instantiation (BlockRoom: the host's maximum block
// length when it tells one through the options feature, else a fallback).
// Should a host run a longer block than that, an instrument that would have
// to allocate for it (Brakkum2's reverb sends) renders it in pieces instead.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

#include "Instrument.h"
#include "Lv2PortLayout.h"
#include "Lv2SetupPorts.h"

class Lv2Plugin {
 public:
  /// Makes a fresh instrument at a sample rate; null without the memory.
  using Factory = Instrument* (*)(double sampleRate);

  /// The descriptor of plug-in `uri`, whose instances wrap instruments
  /// made by `factory`.
  /// multi: the plug-in with an output per voice.
  template <Factory factory, bool multi>
  static LV2_Descriptor describe(const char* uri) {
    LV2_Descriptor descriptor = entries(uri);
    descriptor.instantiate = [](const LV2_Descriptor*, double sampleRate, const char*,
                                const LV2_Feature* const* features) -> LV2_Handle {
      return create(factory, sampleRate, features, multi);
    };
    return descriptor;
  }

  ~Lv2Plugin();
  Lv2Plugin(const Lv2Plugin&) = delete;
  Lv2Plugin& operator=(const Lv2Plugin&) = delete;

  /// Null when the host offers no urid:map or memory runs out.
  static Lv2Plugin* create(Factory factory, double sampleRate, const LV2_Feature* const* features, bool multi = false);

  void connect(uint32_t port, void* data);
  /// A second activation starts from a fresh instrument, as a new instance.
  bool activate();
  void run(uint32_t frames);
  void deactivate();

  Instrument& getInstrument() { return *instrument; }
  int32_t roomFrames() const { return room; }

 private:
  /// Every entry but instantiate.
  static LV2_Descriptor entries(const char* uri);

  Lv2Plugin(Factory factory, double sampleRate, int32_t room, LV2_URID midiEvent, LV2_URID beatTime, bool multi);

  /// Values whose bits differ from the stored ones go to the instrument,
  /// setup values that differ to its setup.
  void takeControls();
  void takeNotes(uint32_t frames);

  const Factory factory;
  const double sampleRate;
  const int32_t room;
  const LV2_URID midiEventType;
  const LV2_URID beatTimeUnit;
  std::unique_ptr<Instrument> instrument;
  // The instrument has rendered since it was made.
  bool used = false;

  const LV2_Atom_Sequence* events = nullptr;
  float* left = nullptr;
  float* right = nullptr;
  std::unique_ptr<const float*[]> controls;
  int32_t controlCount = 0;
  std::unique_ptr<Lv2SetupPorts> setupPorts;
  const float* setupControls[Lv2SetupPorts::kMaxPorts] = {};
  // The extra pairs' buffers: voices', then the return's.
  float* pairBuffers[KitSetup::kMaxVoices + 1][2] = {};
};
