// An LV2 instrument behind the tools' instrument interface, through the
// tools' lilv host (Lv2Instrument): loaded by plug-in URI (found on
// LV2_PATH) or bundle folder. Parameters are the control inputs in port
// order, keyed by port symbol and named as the plug-in names its ports;
// for our instruments (InstrumentCatalogue) only the first
// parameterCount() of them: the kit setup's ports after them (MIDI
// channel, choke groups, notes, and in the Multi plug-ins the outputs) are
// the kit setup, and the Multi plug-ins' audio outputs are its pairs. The
// LV2 edition keeps no chunk (its state is its control values, saved as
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

  int32_t parameterCount() const override;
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

  // The audio outputs by pairs (a mono plug-in's one output is one pair).
  int32_t outputPairs() const override;
  // The words the names of the pair's two ports share ("Voice 1"); the
  // main pair, whose ports are "Left" and "Right", is "Main".
  std::string outputPairName(int32_t pair) const override;
  void renderPairs(const std::vector<MidiMessage>& events, float* const* channels, int32_t frames) override;
  void preferMostOutputs() override { instrument.setPreferMostOutputs(true); }
  // The setup ports of our instruments: the stereo plug-ins have every
  // voice on the main pair, the Multi plug-ins' outputs are set as well.
  const InstrumentDescription* kitDescription() const override { return description; }
  bool kitSetup(KitSetup::Values& values, std::string& error) override;
  bool setKitSetup(const KitSetup::Values& values, std::string& error) override;

 private:
  bool inRange(int32_t index) const { return index >= 0 && index < parameterCount(); }
  // The control with port symbol `symbol`, -1 for none.
  int32_t control(const std::string& symbol) const { return instrument.controlIndex(symbol); }
  // Whether the plug-in has the ports that choose the voices' outputs.
  bool setsOutputs() const;

  Lv2Instrument instrument;
  std::string source;
  std::vector<std::string> names;
  const InstrumentDescription* description = nullptr;
};
