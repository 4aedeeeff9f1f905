// The CLAP entry of a plug-in library: one plug-in, the build the library
// is made of (instrumentBuild()).
#include <cstring>

#include "ClapEntryExport.h"
#include "ClapPlugin.h"

namespace {

const char* const kFeatures[] = {"instrument", "drum", "synthesizer", "stereo", nullptr};

const ClapEdition& edition() {
  static const ClapEdition edition = [] {
    const InstrumentDescription& d = instrumentBuild().description;
    return ClapEdition{
        {clap::kVersion, d.clapId, d.name, d.vendor, d.uri, "", "", d.version, d.summary, kFeatures},
        instrumentBuild()};
  }();
  return edition;
}

const clap::PluginEntry kEntry = {
    clap::kVersion,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* {
      return id && std::strcmp(id, clap::kPluginFactoryId) == 0 ? ClapPlugin::factory(edition()) : nullptr;
    },
};

}  // namespace

extern "C" CLAP_ENTRY_EXPORT const clap::PluginEntry clap_entry = kEntry;
