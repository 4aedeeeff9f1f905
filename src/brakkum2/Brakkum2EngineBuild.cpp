// The Brakkum2 build without its editor (see InstrumentBuild.h).
#include "Brakkum2Description.h"
#include "Drum2Instrument.h"
#include "InstrumentBuild.h"

const InstrumentBuild& instrumentBuildWithoutEditor() {
  static const InstrumentBuild build = {brakkum2Description(), Drum2Instrument::create, nullptr};
  return build;
}
