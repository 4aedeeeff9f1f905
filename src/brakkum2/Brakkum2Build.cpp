// The Brakkum2 build of a plug-in library.
#include "Brakkum2Description.h"
#include "Drum2Editor.h"
#include "Drum2Instrument.h"
#include "InstrumentBuild.h"

const InstrumentBuild& instrumentBuild() {
  static const InstrumentBuild build = {brakkum2Description(), Drum2Instrument::create, Drum2Editor::create};
  return build;
}
