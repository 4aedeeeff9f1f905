// What the CLAP layer needs to know of one instrument, filled in by the
// instrument's entry file (TrommexEntry.cpp, Brakkum2Entry.cpp): its
// descriptor, how to make it, its parameter slots (the tables the VST 2.4
// and LV2 editions present too), its programs and its chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "ClapInterface.h"
#include "Instrument.h"
#include "ParameterSlot.h"

class GuiEditor;
class GuiEditorModel;

struct ClapEdition {
  clap::PluginDescriptor descriptor;

  /// A fresh instrument at `sampleRate`; null without the memory.
  Instrument* (*make)(double sampleRate);

  /// voices x slotsPerVoice parameters, index = voice x slotsPerVoice + slot,
  /// starting at `defaults`.
  const ParameterSlot* slots;
  int32_t slotsPerVoice;
  int32_t voices;
  const float* defaults;
  /// How the editor shows a continuous value: "%i" of trunc(value x 100).
  /// (Both instruments' value boxes and the knobs' range read this way.)

  /// Programs: 1 means none (no program parameter).
  int32_t programCount;
  int32_t (*program)(Instrument& instrument);
  void (*setProgram)(Instrument& instrument, int32_t program);
  /// The program's name as the bank holds it, at most 24 characters.
  void (*programName)(Instrument& instrument, int32_t program, char name[25]);

  /// The chunk the VST 2.4 build saves, byte for byte (a copy read value by
  /// value, so the audio thread may go on changing values meanwhile).
  void (*saveChunk)(Instrument& instrument, std::vector<uint8_t>& bytes);
  /// Loads such a chunk; false (nothing changed) for anything else.
  bool (*loadChunk)(Instrument& instrument, const void* data, int32_t byteSize);

  /// The instrument's editor, made with `model` (null: no gui).
  GuiEditor* (*makeEditor)(GuiEditorModel& model);
  /// The caption the editor shows of parameter `index` (the VST 2.4
  /// parameter name).
  const char* (*parameterCaption)(int32_t index);
};
