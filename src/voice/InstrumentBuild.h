// The instrument build a plug-in library is made of: its description, how
// to make the instrument and how to make its editor. Each build's library
// defines instrumentBuild() (TrommexBuild.cpp, Brakkum2Build.cpp); every
// format's entry reads it, so an entry names no instrument.
#pragma once

#include "InstrumentDescription.h"

class Instrument;
class GuiEditor;
class GuiEditorModel;

struct InstrumentBuild {
  const InstrumentDescription& description;
  /// A fresh instrument at `sampleRate`; null without the memory.
  Instrument* (*make)(double sampleRate);
  /// The instrument's editor, made with `model`; null without the memory.
  GuiEditor* (*makeEditor)(GuiEditorModel& model);
};

const InstrumentBuild& instrumentBuild();
/// The same build without its editor (makeEditor null), for a library that
/// holds no editor: the LV2 plug-in, whose editor is a library of its own.
/// Defined apart from instrumentBuild(), so linking it brings in no editor
/// code and no window system.
const InstrumentBuild& instrumentBuildWithoutEditor();
