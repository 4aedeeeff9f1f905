// How a plug-in interface presents one parameter slot of a voice column:
// its stable identifier, its descriptive caption, whether automation may
// change it and, for a choice between a few outputs, the values that select
// each one. The instruments' slot tables are made of these; every format's
// adapter reads them through the instrument's description.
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
  /// How a stored value selects a choice: trunc(choiceScale x value +
  /// choiceOffset) in float arithmetic, when that lies in (-1, choiceCount).
  float choiceScale = 1.0f;
  float choiceOffset = 0.0f;

  /// The choice a stored value selects, by the rule the voices play by; -1
  /// when it selects none (NaN, or beyond the choices), in which case a
  /// voice keeps the choice it had.
  int selectedChoice(float value) const {
    const float scaled = choiceScale * value + choiceOffset;
    // The range test comes first so that NaN and huge values never reach the
    // conversion.
    if (scaled > -1.0f && scaled < static_cast<float>(choiceCount)) return static_cast<int>(scaled);
    return -1;
  }
};
