// What the LV2 data of a plug-in or preset bundle says, gathered from the
// instruments' own tables: TtlWriter turns it into Turtle.
#pragma once

#include <string>
#include <vector>

#include "ParameterSlot.h"

// One control input port (one parameter).
struct Lv2ControlPort {
  std::string symbol;  // "v3_cut"
  std::string name;    // "Voice 3 Cut"
  float defaultValue = 0.0f;
  bool automatable = true;
  std::vector<ParameterChoice> choices;  // an enumeration when not empty
};

// A preset: a value for every control port, in port order.
struct Lv2Preset {
  std::string uri;
  std::string label;
  std::string fileName;  // inside its bundle
  std::vector<float> values;
};

// The plug-in's own editor as an X11 UI: a library of its own in the
// bundle, embedded in the host's window (ui:parent) and driven by the
// host's idle calls, talking to the plug-in through its ports only.
struct Lv2UiData {
  std::string uri;       // empty: the plug-in has no UI
  std::string binary;    // "Trommex_ui.so"
  std::string dataFile;  // "Trommex_ui.ttl"
};

// A plug-in, its ports, its factory presets and its UI.
struct Lv2PluginData {
  std::string uri;
  std::string name;
  std::string binary;    // "Trommex.so"
  std::string dataFile;  // "Trommex.ttl"
  std::vector<Lv2ControlPort> controls;
  std::vector<Lv2Preset> presets;
  Lv2UiData ui;
};

/// The control ports of `voices` columns of `slotsPerVoice` slots each:
/// symbol v<voice>_<slot symbol>, name "Voice <voice> <caption>", defaults
/// from `defaults` (voices x slotsPerVoice values; null: all 0).
inline std::vector<Lv2ControlPort> voiceControls(const ParameterSlot* slots, int slotsPerVoice, int voices,
                                                 const float* defaults) {
  std::vector<Lv2ControlPort> controls;
  for (int v = 0; v < voices; ++v)
    for (int s = 0; s < slotsPerVoice; ++s) {
      const ParameterSlot& slot = slots[s];
      const std::string voice = std::to_string(v + 1);
      Lv2ControlPort port;
      port.symbol.append("v").append(voice).append("_").append(slot.symbol);
      port.name.append("Voice ").append(voice).append(" ").append(slot.caption);
      port.defaultValue = defaults ? defaults[v * slotsPerVoice + s] : 0.0f;
      port.automatable = slot.automatable;
      port.choices.assign(slot.choices, slot.choices + slot.choiceCount);
      controls.push_back(port);
    }
  return controls;
}
