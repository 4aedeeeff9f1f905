// The CLAP entry of a Trommex build: the per-note build answers with its
// id, the fixed-note build (TROMMEX_FIXED_NOTE=1) with its own.
#include <cstring>
#include <new>

#include "ClapEntryExport.h"
#include "ClapPlugin.h"
#include "DrumDefaults.h"
#include "DrumEditor.h"
#include "DrumInstrument.h"
#include "DrumSlots.h"
#include "PluginIds.h"

using namespace trommex;

namespace {

// nothrow new gives null when memory runs out, and the catch turns an exception from the
// constructor into null too.
Instrument* makeTrommex(double sampleRate) {
  try {
    return new (std::nothrow) DrumInstrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}

// This cast is only valid because makeTrommex is this edition's only builder, so every instrument
// here is a DrumInstrument.
DrumInstrument& trommexOf(Instrument& instrument) {
  return static_cast<DrumInstrument&>(instrument);
}

// The host reads features up to the terminating null.
const char* const kFeatures[] = {"instrument", "drum", "synthesizer", "stereo", nullptr};

// kFixedNote picks the id, name, web page and description at compile time; there is a single
// program named Default, whose getter always answers 0 and whose setter does nothing.
const ClapEdition kEdition = {
    {clap::kVersion, kFixedNote ? pluginids::kTrommexFixed : pluginids::kTrommex,
     kFixedNote ? "TrommexFixed" : "Trommex", pluginids::kVendor,
     kFixedNote ? pluginids::kTrommexFixedUrl : pluginids::kTrommexUrl, "", "", pluginids::kVersion,
     kFixedNote ? "Eight drum voices, each on a note of its own" : "Eight drum voices, each on the note it is set to",
     kFeatures},
    makeTrommex,
    kSlots,
    kSlotsPerVoice,
    kNumVoices,
    kDefaultParams,
    1,
    [](Instrument&) -> int32_t { return 0; },
    [](Instrument&, int32_t) {},
    [](Instrument&, int32_t, char name[25]) { std::strcpy(name, "Default"); },
    // The chunk is the parameter store: value k as a little-endian float at
    // bytes 4k to 4k + 3.
    [](Instrument& instrument, std::vector<uint8_t>& bytes) {
      // The vector is grown to the full chunk size before copyChunk writes into it.
      bytes.resize(DrumInstrument::kChunkBytes);
      trommexOf(instrument).copyChunk(bytes.data());
    },
    [](Instrument& instrument, const void* data, int32_t byteSize) {
      // Whether the chunk is accepted is decided by the instrument's own loadChunk.
      return trommexOf(instrument).loadChunk(data, byteSize);
    },
    [](GuiEditorModel& model) -> GuiEditor* { return new (std::nothrow) DrumEditor(model); },
    [](int32_t index) { return kShortNames[index % kSlotsPerVoice]; },
};

// Init accepts any path and deinit has nothing to release.
const clap::PluginEntry kEntry = {
    clap::kVersion,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* {
      // Only the plug-in factory is offered; any other id, or a null id, gives null.
      return id && std::strcmp(id, clap::kPluginFactoryId) == 0 ? ClapPlugin::factory(kEdition) : nullptr;
    },
};

}  // namespace

// Hosts look up this exported symbol by its name.
extern "C" CLAP_ENTRY_EXPORT const clap::PluginEntry clap_entry = kEntry;
