// Everything a plug-in format or a tool needs to know of one instrument
// build, written once beside the instrument (TrommexDescription.cpp,
// Brakkum2Description.cpp) and in no format's types: the names and
// identities every format publishes, the parameter table with its defaults,
// the factory programs, the notes the voices answer and the size of the
// saved state. Each format's adapter turns it into its own records (the
// VST 2.4 texts, the VST3 class infos and moduleinfo.json, the CLAP
// descriptor, the LV2 Turtle); the tools find plug-ins by it.
//
// The identities are kept by hosts in their projects: once published they
// never change.
#pragma once

#include <cstdint>
#include <string>

#include "ParameterSlot.h"

// The maker every instrument names, and its page.
inline constexpr const char* kVendorName = "Grumvald Global Entertainment";
inline constexpr const char* kVendorUrl = "https://grumvald.example/plugins/";

struct InstrumentDescription {
  // Names, the same in every format.
  const char* name;     // "Trommex": the plug-in's name and its files' names
  const char* summary;  // one line on what it is
  const char* vendor;
  const char* vendorUrl;
  const char* version;  // "1.0.0"
  const char* uri;      // the plug-in's LV2 URI, also its web address
  const char* uiUri;    // the LV2 URI of its editor

  // Identities per format.
  int32_t vst2UniqueId;
  const char* vst2EffectName;  // up to 32 characters
  const char* vst2Product;     // up to 64 characters
  int32_t vst2VendorVersion;
  uint32_t vst3ClassId[4];  // as written in the class ID's text
  const char* clapId;

  // Parameters: voices x slotsPerVoice, index = voice x slotsPerVoice + slot.
  const ParameterSlot* slots;
  int32_t slotsPerVoice;
  int32_t voices;
  const float* defaults;  // what a new instance holds
  /// The caption the editor shows of a parameter (the VST 2.4 build's
  /// parameter name, at most 8 characters).
  const char* (*caption)(int32_t index);

  // Factory programs: programCount of them (1: the instrument has none to
  // choose, and no program parameter).
  int32_t programCount;
  /// A factory program's name (up to 24 characters) and its values.
  std::string (*programName)(int32_t program);
  const float* (*programValues)(int32_t program);

  // Notes: the MIDI note each voice answers (voices entries), or null when
  // each voice's own parameter in slot noteSlot chooses it.
  const int* voiceNotes;
  int32_t noteSlot;  // -1: none

  /// The size of the state a project saves (the VST 2.4 chunk).
  int32_t stateBytes;

  /// The reverb return's name where it has one ("Reverb"), else null.
  const char* returnName = nullptr;

  int32_t parameterCount() const { return voices * slotsPerVoice; }
  const ParameterSlot& slotOf(int32_t index) const { return slots[index % slotsPerVoice]; }
  /// "Voice 3 Cut": the parameter's descriptive title.
  std::string parameterTitle(int32_t index) const;
  /// The identities as hosts print them: "0x54524D58" (VST 2.4 unique ID),
  /// "679005524122B5A7EF75076F1E6FEF81" (VST3 class ID).
  std::string vst2IdText() const;
  std::string vst3ClassIdText() const;
  /// The note voice `voice` answers with `noteValue` in its note slot (per
  /// voice builds), or its fixed note; -1 for none.
  int voiceNote(int32_t voice, float noteValue) const;

  /// Stereo output pairs of the editions with separate outputs: the main
  /// pair, one per voice, then the return's.
  int32_t outputPairs() const { return 1 + voices + (returnName ? 1 : 0); }
  /// "Voice 3", "Reverb"; pair 0 is the main pair ("Main").
  std::string pairName(int32_t pair) const;
};
