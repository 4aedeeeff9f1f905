// Trommex's two builds as plug-ins present them: the per-note build (each
// voice on the note its Note parameter sets) and the fixed-note build.
#pragma once

#include "InstrumentDescription.h"
#include "TrommexConfig.h"

const InstrumentDescription& trommexDescription();
const InstrumentDescription& trommexFixedDescription();

/// The build this code is compiled for (TROMMEX_FIXED_NOTE).
inline const InstrumentDescription& builtTrommexDescription() {
  return trommex::kFixedNote ? trommexFixedDescription() : trommexDescription();
}
