// How a plug-in interface presents one parameter slot of a voice column:
// its stable identifier, its descriptive caption, whether automation may
// change it and, for a choice between a few outputs, the values that select
// each one. The instruments' slot tables are made of these; the VST 2.4
// adapters and the LV2 description generator both read them.
#pragma once

struct ParameterChoice {
  const char* label;  // "Lo", "Low pass", ...
  float value;        // a value that selects it
};

struct ParameterSlot {
  /// Stable identifier of the slot within a voice: "cut" gives the LV2
  /// symbol "v3_cut" for voice 3. Never changes once published.
  const char* symbol;
  /// Descriptive caption: "Noise Release" gives "Voice 1 Noise Release".
  const char* caption;
  bool automatable;
  /// The choices of an enumeration (null and 0 for a continuous value).
  const ParameterChoice* choices;
  int choiceCount;
};
