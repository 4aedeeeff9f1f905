// The CLAP plug-in of this library: its descriptor, made from the build's
// description (ClapEntry.cpp), and the build itself.
#pragma once

#include "ClapInterface.h"
#include "Instrument.h"
#include "InstrumentBuild.h"

struct ClapEdition {
  clap::PluginDescriptor descriptor;
  const InstrumentBuild& build;

  const InstrumentDescription& description() const { return build.description; }
};
