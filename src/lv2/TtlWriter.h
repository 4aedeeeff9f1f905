// Writes the Turtle files of an LV2 bundle: the manifest, the plug-in's
// description (ports, ranges 0 to 1, defaults, enumerations, required and
// optional features), its UI's description and one file per preset. Every value is written as
// the shortest decimal that reads back as the same 32-bit float.
#pragma once

#include <string>
#include <vector>

#include "Lv2Description.h"

class TtlWriter {
 public:
  /// manifest.ttl of a plug-in bundle: the plug-in (and its Multi
  /// plug-in) with its binary and data file, and each factory preset with
  /// its file.
  static std::string pluginManifest(const Lv2PluginData& plugin, const Lv2PluginData* multi = nullptr);
  /// The plug-in's data file.
  static std::string pluginData(const Lv2PluginData& plugin);
  /// The data file of the plug-in's UI: its class, features and extension
  /// data (the manifest names its binary).
  static std::string uiData(const Lv2PluginData& plugin);
  /// One preset's file: its label and the value of every control port.
  static std::string preset(const Lv2PluginData& plugin, const Lv2Preset& preset, const Lv2PluginData* multi = nullptr);
  /// manifest.ttl of a bundle that holds presets only (for a plug-in
  /// installed elsewhere).
  static std::string presetManifest(const Lv2PluginData& plugin, const std::vector<Lv2Preset>& presets);

  /// The shortest decimal of `value` that reads back as the same float,
  /// always with a decimal point: "0.0", "0.340001", "1.0e-05".
  static std::string number(float value);
  /// A Turtle string literal of any name (TurtleText::literal).
  static std::string quoted(const std::string& text);

  /// Writes text into path; false when the file cannot be written.
  static bool writeFile(const std::string& path, const std::string& text);
};
