// The kit setup as LV2 control ports, after the parameters' ports: the
// MIDI channel, each voice's choke group, each voice's note (the builds
// whose voices have fixed notes; the per-note build's notes are its Note
// parameters) and, in the "Multi" plug-ins, each voice's output and the
// return's. The Multi plug-ins' extra audio outputs follow: a stereo pair
// per voice, then the return's. Ports are only ever appended.
#pragma once

#include <cstdint>

#include "InstrumentDescription.h"
#include "KitSetup.h"

class Lv2SetupPorts {
 public:
  enum Kind : int { kChannel, kChoke, kNote, kOutput, kReturnOutput };
  struct Port {
    Kind kind;
    int voice;  // for the per-voice kinds
  };
  static constexpr int kMaxPorts = 2 + 3 * KitSetup::kMaxVoices;

  /// voices: of the instrument; fixedNotes: its voices' notes are the
  /// setup's; hasReturn: it has a reverb return; multi: the Multi plug-in.
  Lv2SetupPorts(int voices, bool fixedNotes, bool hasReturn, bool multi);
  Lv2SetupPorts(const InstrumentDescription& description, bool multi)
      : Lv2SetupPorts(description.voices, description.voiceNotes != nullptr, description.returnName != nullptr, multi) {
  }
  Lv2SetupPorts(const KitSetup& setup, bool multi)
      : Lv2SetupPorts(setup.voices(), !setup.notesFromParameters(), setup.hasReturn(), multi) {}

  int count() const { return portCount; }
  Port at(int k) const { return ports[k]; }
  /// Extra stereo pairs after the control ports (Multi: voices and return).
  int extraPairs() const { return pairs; }

  /// The port's value as the setup holds it now.
  static float valueOf(const KitSetup& setup, Port port);
  /// Takes a port's value into the setup: rounded to the nearest whole
  /// number; a value out of the port's range changes nothing (false).
  static bool take(KitSetup& setup, Port port, float value);
  /// The port's range.
  static int minimum(Port port);
  static int maximum(Port port);

 private:
  Port ports[kMaxPorts]{};
  int portCount = 0;
  int pairs = 0;
};
