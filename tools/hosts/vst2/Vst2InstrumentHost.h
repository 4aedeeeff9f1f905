// A VST 2.4 instrument behind the tools' instrument interface, through the
// harness's PluginHost: a native library (.so, or .dll in the Windows
// build), or a 32-bit Windows DLL that the harness runs in the PE loader
// where that is built. Parameter names are read once at load; the state is
// the plug-in's bank chunk (effGetChunk / effSetChunk, not a preset).
#pragma once

#include "InstrumentHost.h"
#include "PluginHost.h"

class Vst2InstrumentHost : public InstrumentHost {
 public:
  Vst2InstrumentHost() = default;
  ~Vst2InstrumentHost() override;

  const char* format() const override { return "VST 2.4"; }
  bool load(const std::string& path, double sampleRate, int32_t maxBlockFrames, std::string& error) override;

  // The effect's name (else its product string, else the file's name).
  std::string name() const override { return effectName; }
  // The unique ID as the tools print it: "0x54524D58".
  std::string identity() const override;

  int32_t parameterCount() const override { return static_cast<int32_t>(names.size()); }
  std::string parameterName(int32_t index) const override;
  // The index as text ("0", "1", ...).
  std::string parameterKey(int32_t index) const override;
  float parameter(int32_t index) const override;
  // An index out of range is ignored.
  void setParameter(int32_t index, float value) override;
  // effGetParamDisplay; VST 2.4 has no steps.
  std::string parameterText(int32_t index) const override;

  int32_t programCount() const override;
  int32_t program() const override;
  // effGetProgramNameIndexed ("" where the plug-in does not answer it).
  std::string programName(int32_t program) const override;
  bool setProgram(int32_t program, std::string& error) override;

  bool getState(std::vector<uint8_t>& state, std::string& error) override;
  bool setState(const std::vector<uint8_t>& state, std::string& error) override;

  void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) override;

  // Parameters by index only; .fxp and .fxb files (PluginStateFile).
  bool findsParametersByName() const override { return false; }
  bool readsPresetFiles() const override { return true; }
  bool loadStateFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepProgram,
                     std::string& error) override;
  bool saveStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) override;
  std::string vendor() const override;
  std::string identityText() const override { return "unique ID " + identity(); }
  // The library file's name without its ending.
  std::string buildName() const override;
  // effGetProgramName.
  std::string currentProgramName() const override;

  // The harness underneath, for what only vstinfo shows of VST 2.4.
  PluginHost& pluginHost() { return host; }

 private:
  // The harness's typed calls are not const; the interface's readers are.
  mutable PluginHost host;
  std::string source;
  std::string effectName;
  std::vector<std::string> names;
  int32_t blockFrames = 0;
  std::vector<MidiMessage> pieceEvents;
};
