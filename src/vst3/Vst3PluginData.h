// What the VST3 edition says about one plug-in, gathered from the
// instrument's own tables (the same the LV2 edition describes itself with):
// its class ID, names, parameters with their descriptive titles, defaults
// and choices, its programs, and the few instrument calls beyond Instrument
// the layer needs (the chunk, the program). The binary's factory and the
// build's moduleinfo.json writer both read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Instrument.h"
#include "Lv2Description.h"

class GuiEditor;
class GuiEditorModel;

struct Vst3PluginData {
  std::string name;     // "Trommex"
  uint32_t classId[4];  // the class ID as written, fixed forever
  std::string vendor = "Grumvald Global Entertainment";
  std::string version = "1.0.0";
  std::string subCategories = "Instrument|Drum";
  std::vector<Lv2ControlPort> parameters;  // titles, defaults, choices, in parameter order
  std::vector<std::string> programs;       // factory program names; empty: no program list
  /// The slot table: parameter k is slot k % slotsPerVoice (the rule by
  /// which a value selects a choice).
  const ParameterSlot* slots = nullptr;
  int32_t slotsPerVoice = 1;

  // The instrument calls.
  Instrument* (*make)(double sampleRate) = nullptr;
  /// The size of the chunk a VST 2.4 host saves.
  int32_t chunkSize = 0;
  /// A copy of that chunk (chunkSize bytes), consistent while the audio
  /// thread goes on.
  void (*saveChunk)(Instrument& instrument, uint8_t* bytes) = nullptr;
  /// Loads such a chunk; false (nothing changed) for a damaged one.
  bool (*loadChunk)(Instrument& instrument, const void* data, int32_t size) = nullptr;
  int32_t (*program)(Instrument& instrument) = nullptr;
  void (*setProgram)(Instrument& instrument, int32_t program) = nullptr;
  /// A program's name as the bank holds it now (renamed programs included).
  void (*programName)(Instrument& instrument, int32_t program, char name[25]) = nullptr;

  // The editor: a new one made with `model`, and the caption its controls
  // show for a parameter (the VST 2.4 build's parameter name).
  GuiEditor* (*makeEditor)(GuiEditorModel& model) = nullptr;
  const char* (*editorName)(int index) = nullptr;
};

/// The description of the plug-in this library is built for (TrommexVst3.cpp
/// or Brakkum2Vst3.cpp).
Vst3PluginData describeVst3Plugin();
/// That description, made on first use (Vst3PluginData.cpp).
const Vst3PluginData& vst3PluginData();
/// Frees it when the host ends the module (no instance is left then).
void releaseVst3PluginData();
