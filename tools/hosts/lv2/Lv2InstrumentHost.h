// An LV2 instrument behind the tools' instrument interface, through the
// tools' lilv host (Lv2Instrument): loaded by plug-in URI (found on
// LV2_PATH) or bundle folder. Parameters are the control inputs in port
// order, keyed by port symbol and named as the plug-in names its ports.
// The LV2 edition keeps no chunk (its state is its control values, saved as
// presets), so state in and out answer with the reason.
#pragma once

#include "InstrumentHost.h"
#include "Lv2Instrument.h"

class Lv2InstrumentHost : public InstrumentHost {
 public:
  Lv2InstrumentHost() = default;

  const char* format() const override { return "LV2"; }
  bool load(const std::string& pluginOrBundle, double sampleRate, int32_t maxBlockFrames, std::string& error) override;

  std::string name() const override { return instrument.name(); }
  // The plug-in's URI.
  std::string identity() const override { return instrument.uri(); }

  int32_t parameterCount() const override { return instrument.controlCount(); }
  std::string parameterName(int32_t index) const override;
  // The port symbol ("v1_pitch").
  std::string parameterKey(int32_t index) const override;
  float parameter(int32_t index) const override;
  // An index out of range is ignored.
  void setParameter(int32_t index, float value) override;

  bool getState(std::vector<uint8_t>& state, std::string& error) override;
  bool setState(const std::vector<uint8_t>& state, std::string& error) override;

  void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) override;

  // No chunk and no programs; presets by URI or label.
  bool keepsChunks() const override { return false; }
  bool hasNamedPresets() const override { return true; }
  bool applyPreset(const std::string& preset, std::string& error) override {
    return instrument.applyPreset(preset, error);
  }

 private:
  bool inRange(int32_t index) const { return index >= 0 && index < parameterCount(); }

  Lv2Instrument instrument;
  std::string source;
  std::vector<std::string> names;
};
