#include "Brakkum2Description.h"

#include "Drum2Slots.h"
#include "FactoryPrograms.h"

using namespace brakkum2;

namespace {

const ProgramRecord& factoryProgram(int32_t program) {
  return kFactoryPrograms[program >= 0 && program < kNumPrograms ? program : 0];
}

const InstrumentDescription kBrakkum2 = {
    "Brakkum2",
    "Six drum voices with a stereo reverb, in four programs",
    kVendorName,
    kVendorUrl,
    "1.0.0",
    "https://grumvald.example/plugins/brakkum2",
    "https://grumvald.example/plugins/brakkum2/ui",
    0x4756424B,  // "GVBK"
    "Brakkum2",
    "GV's Brakkum2",
    1000,
    {0x66C8DF0B, 0xFB112C8F, 0xF55ED83D, 0x1096A018},
    "example.grumvald.brakkum2",
    kSlots,
    kSlotsPerVoice,
    kNumVoices,
    // A new instance starts on "Soft".
    kFactoryPrograms[0].values,
    // Every parameter carries the one name the VST 2.4 build gives.
    [](int32_t) { return kHostParameterName; },
    kNumPrograms,
    [](int32_t program) {
      // A 24-character name has no terminator inside its field.
      const ProgramRecord& record = factoryProgram(program);
      size_t length = 0;
      while (length < sizeof(record.name) && record.name[length] != '\0') ++length;
      return std::string(record.name, length);
    },
    [](int32_t program) -> const float* { return factoryProgram(program).values; },
    kVoiceNotes,
    -1,
    // The whole bank.
    kNumPrograms* static_cast<int32_t>(sizeof(ProgramRecord)),
    "Reverb",
};

}  // namespace

const InstrumentDescription& brakkum2Description() {
  return kBrakkum2;
}
