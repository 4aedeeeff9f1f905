// The CLAP entry of Brakkum2. Its four programs are a parameter of their
// own ("Program", stepped, first in the list): see ClapParameters.h.
#include <cstring>
#include <new>

#include "ClapEntryExport.h"
#include "ClapPlugin.h"
#include "Drum2Editor.h"
#include "Drum2Instrument.h"
#include "Drum2Slots.h"
#include "FactoryPrograms.h"
#include "PluginIds.h"

using namespace brakkum2;

namespace {

Instrument* makeBrakkum2(double sampleRate) {
  try {
    return new (std::nothrow) Drum2Instrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}

Drum2Instrument& brakkum2Of(Instrument& instrument) {
  return static_cast<Drum2Instrument&>(instrument);
}

const char* const kFeatures[] = {"instrument", "drum", "synthesizer", "stereo", nullptr};

const ClapEdition kEdition = {
    {clap::kVersion, pluginids::kBrakkum2, "Brakkum2", pluginids::kVendor, pluginids::kBrakkum2Url, "", "",
     pluginids::kVersion, "Six drum voices with a stereo reverb, in four programs", kFeatures},
    makeBrakkum2,
    kSlots,
    kSlotsPerVoice,
    kNumVoices,
    // A new instance starts on "Soft".
    kFactoryPrograms[0].values,
    kNumPrograms,
    [](Instrument& instrument) { return brakkum2Of(instrument).getProgram(); },
    [](Instrument& instrument, int32_t program) { brakkum2Of(instrument).setProgram(program); },
    [](Instrument& instrument, int32_t program, char name[25]) { brakkum2Of(instrument).programName(program, name); },
    // The bank chunk: the four program records, names and values.
    [](Instrument& instrument, std::vector<uint8_t>& bytes) {
      bytes.resize(Drum2Instrument::kBankBytes);
      brakkum2Of(instrument).copyBank(bytes.data());
    },
    [](Instrument& instrument, const void* data, int32_t byteSize) {
      return byteSize == Drum2Instrument::kBankBytes && brakkum2Of(instrument).loadChunk(data, byteSize, false);
    },
    [](GuiEditorModel& model) -> GuiEditor* { return new (std::nothrow) Drum2Editor(model); },
    // Every parameter carries the one name the VST 2.4 build gives.
    [](int32_t) { return kHostParameterName; },
};

const clap::PluginEntry kEntry = {
    clap::kVersion,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* {
      return id && std::strcmp(id, clap::kPluginFactoryId) == 0 ? ClapPlugin::factory(kEdition) : nullptr;
    },
};

}  // namespace

extern "C" CLAP_ENTRY_EXPORT const clap::PluginEntry clap_entry = kEntry;
