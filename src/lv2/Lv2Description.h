// What the LV2 data of a plug-in or preset bundle says, made from the
// instrument's description: TtlWriter turns it into Turtle.
#pragma once

#include <string>
#include <vector>

#include "InstrumentDescription.h"

// One control input port (one parameter).
struct Lv2ControlPort {
  std::string symbol;  // "v3_cut"
  std::string name;    // "Voice 3 Cut"
  float defaultValue = 0.0f;
  bool automatable = true;
  std::vector<ParameterChoice> choices;  // an enumeration when not empty
  float minimum = 0.0f;
  float maximum = 1.0f;
  bool integer = false;  // whole numbers only (the kit setup's ports)
};

// One stereo pair of audio outputs beyond the main pair.
struct Lv2AudioPair {
  std::string symbol;  // "v3": ports "v3_left" and "v3_right"
  std::string name;    // "Voice 3": ports "Voice 3 Left" and "Voice 3 Right"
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
  std::string binary;                    // "Trommex.so"
  std::string dataFile;                  // "Trommex.ttl"
  std::vector<Lv2ControlPort> controls;  // the parameters', then the setup's
  std::vector<Lv2AudioPair> pairs;       // after the controls
  std::vector<Lv2Preset> presets;
  Lv2UiData ui;
};

/// The control ports of an instrument's parameters: symbol
/// v<voice>_<slot symbol>, name "Voice <voice> <caption>", its defaults.
std::vector<Lv2ControlPort> voiceControls(const InstrumentDescription& description);

/// The LV2 data of an instrument build: `binary` is the file name of its
/// library inside the bundle, `uiBinary` that of its UI's library (empty:
/// described without a UI). Every factory program beyond the first of an
/// instrument with programs is a preset (the first, too: "Soft").
/// multi: the plug-in with an output per voice ("Trommex Multi", its own
/// URI and data file, the same binary, UI and presets).
Lv2PluginData describePlugin(const InstrumentDescription& description, const std::string& binary,
                             const std::string& uiBinary = "", bool multi = false);

/// The kit setup's control ports (Lv2SetupPorts) of the stereo or the
/// Multi plug-in.
std::vector<Lv2ControlPort> setupControls(const InstrumentDescription& description, bool multi);
