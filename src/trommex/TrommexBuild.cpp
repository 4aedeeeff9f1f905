// The Trommex build of a plug-in library: the per-note build, or the
// fixed-note build where TROMMEX_FIXED_NOTE=1.
#include "DrumEditor.h"
#include "DrumInstrument.h"
#include "InstrumentBuild.h"
#include "TrommexDescription.h"

const InstrumentBuild& instrumentBuild() {
  static const InstrumentBuild build = {builtTrommexDescription(), DrumInstrument::create, DrumEditor::create};
  return build;
}
