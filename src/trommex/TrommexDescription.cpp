#include "TrommexDescription.h"

#include "DrumDefaults.h"
#include "DrumSlots.h"

using namespace trommex;

namespace {

const char* caption(int32_t index) {
  // Both builds' columns begin with the same slots; the per-note build's
  // last one is the Note.
  return kShortNames[index % (kNote + 1)];
}

// Trommex has one program, "Default": its defaults.
std::string defaultName(int32_t) {
  return "Default";
}

// The VST 2.4 identity both builds share, as the original published it.
constexpr int32_t kVst2Id = 0x0053696E;  // "\0Sin"
constexpr const char* kVst2Name = "BRAKKUM";

// The state is the parameter store: a 32-bit float per parameter.
constexpr int32_t kPerNoteStateBytes = 4 * kNumVoices * kPerNoteSlots;
constexpr int32_t kFixedNoteStateBytes = 4 * kNumVoices * kFixedNoteSlots;

const InstrumentDescription kPerNoteBuild = {
    "Trommex",
    "Eight drum voices, each on the note it is set to",
    kVendorName,
    kVendorUrl,
    "1.0.0",
    "https://grumvald.example/plugins/trommex",
    "https://grumvald.example/plugins/trommex/ui",
    kVst2Id,
    kVst2Name,
    kVst2Name,
    1000,
    {0x67900552, 0x4122B5A7, 0xEF75076F, 0x1E6FEF81},
    "example.grumvald.trommex",
    kSlots,
    kPerNoteSlots,
    kNumVoices,
    kPerNoteDefaults,
    caption,
    1,
    defaultName,
    [](int32_t) -> const float* { return kPerNoteDefaults; },
    nullptr,
    kNote,
    kPerNoteStateBytes,
};

const InstrumentDescription kFixedNoteBuild = {
    "TrommexFixed",
    "Eight drum voices, each on a note of its own",
    kVendorName,
    kVendorUrl,
    "1.0.0",
    "https://grumvald.example/plugins/trommex-fixed",
    "https://grumvald.example/plugins/trommex-fixed/ui",
    kVst2Id,
    kVst2Name,
    kVst2Name,
    1000,
    {0xDC3C6015, 0x55F436B7, 0xC614E3F3, 0xB6FEB82D},
    "example.grumvald.trommex-fixed",
    kSlots,
    kFixedNoteSlots,
    kNumVoices,
    kFixedNoteDefaults,
    caption,
    1,
    defaultName,
    [](int32_t) -> const float* { return kFixedNoteDefaults; },
    kFixedNotes,
    -1,
    kFixedNoteStateBytes,
};

}  // namespace

const InstrumentDescription& trommexDescription() {
  return kPerNoteBuild;
}

const InstrumentDescription& trommexFixedDescription() {
  return kFixedNoteBuild;
}
