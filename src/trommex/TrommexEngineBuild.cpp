// The Trommex build without its editor (see InstrumentBuild.h).
#include "DrumInstrument.h"
#include "InstrumentBuild.h"
#include "TrommexDescription.h"

const InstrumentBuild& instrumentBuildWithoutEditor() {
  static const InstrumentBuild build = {builtTrommexDescription(), DrumInstrument::create, nullptr};
  return build;
}
