// A saved VST 2.4 chunk of Trommex, TrommexFixed or Brakkum2 read as LV2
// presets of the same plug-in: the chunk's size tells the plug-in (448
// bytes: Trommex, 416: TrommexFixed, 1440: a Brakkum2 bank of four
// programs, 336: one Brakkum2 program), every value is taken exactly as
// stored, and a value that is no number marks the chunk as damaged. A
// VST3 or CLAP state (the chunk, then the kit setup's record) gives the
// setup's ports the stereo plug-in has as well: the MIDI channel, the
// choke groups and (fixed-note builds) the notes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KitSetup.h"
#include "Lv2Description.h"

class ChunkPresets {
 public:
  enum class Plugin { trommex, trommexFixed, brakkum2 };

  struct Program {
    std::string label;  // "" when the chunk holds no name (Trommex, one program)
    std::vector<float> values;
  };

  /// "trommex", "trommex-fixed", "brakkum2": the names --plugin takes.
  static const char* pluginName(Plugin plugin);
  /// False for any other name.
  static bool pluginFromName(const std::string& name, Plugin& plugin);

  /// Reads a chunk. With `expected` given, a chunk of another plug-in is an
  /// error too. False with error set ("why") when the chunk is none of
  /// theirs, of the wrong plug-in, or damaged.
  bool read(const std::vector<uint8_t>& chunk, const Plugin* expected, std::string& error);

  Plugin plugin() const { return which; }
  /// A Brakkum2 bank: one program per factory slot, names from the chunk.
  bool isBank() const { return bank; }
  const std::vector<Program>& programs() const { return programList; }

  /// The kit setup of a VST3 or CLAP state, else null.
  const KitSetup* setup() const { return kit.get(); }
  /// The values of the setup's ports the stereo plug-in has, in port
  /// order after the parameters' (none without a setup).
  std::vector<float> setupValues() const;

  /// The plug-in's URI and control ports (symbols in port order; the
  /// setup's after the parameters' where the state holds a setup).
  Lv2PluginData pluginData() const;
  /// Ports whose value lies outside the ranges 0 to 1 the plug-in declares
  /// ("v1_pitch = 1.5 in \"Soft\""): hosts that clamp to the range hear
  /// them otherwise.
  std::vector<std::string> valuesOutsideTheRange() const;

 private:
  Plugin which = Plugin::trommex;
  bool bank = false;
  std::vector<Program> programList;
  std::unique_ptr<KitSetup> kit;
};
