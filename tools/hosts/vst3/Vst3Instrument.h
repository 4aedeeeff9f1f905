// The project's VST3 host for tools and tests: loads a VST3 instrument from
// its bundle (the binary for this machine inside it) or from the binary
// itself, creates its first audio module class, takes the controller from
// the component or from a class of its own, and plays it through
// InstrumentHost: parameter changes at the start of the next block, notes
// at their frames, the component's state in and out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InstrumentHost.h"
#include "Vst3ControllerInterfaces.h"
#include "Vst3FactoryInterfaces.h"
#include "Vst3HostObjects.h"
#include "Vst3ProcessInterfaces.h"

class Vst3Instrument final : public InstrumentHost {
 public:
  Vst3Instrument() = default;
  ~Vst3Instrument() override;
  Vst3Instrument(const Vst3Instrument&) = delete;
  Vst3Instrument& operator=(const Vst3Instrument&) = delete;

  /// The architecture folder of this machine's binaries inside a bundle
  /// ("x86_64-linux", "i386-linux").
  static const char* architecture();
  /// The binary of `bundle` for this machine: <bundle>/Contents/<arch>/<Name>.so.
  static std::string binaryOf(const std::string& bundle);
  /// True for a path ending in ".vst3" (a bundle folder or a Windows binary).
  static bool namesVst3(const std::string& path);

  const char* format() const override { return "VST3"; }
  bool load(const std::string& path, double sampleRate, int32_t maxBlockFrames, std::string& error) override;
  std::string name() const override { return className; }
  /// The class ID as 32 hexadecimal digits, in the order it is written.
  std::string identity() const override { return classIdText; }

  int32_t parameterCount() const override { return static_cast<int32_t>(parameters.size()); }
  std::string parameterName(int32_t index) const override;
  /// The parameter's ID as text.
  std::string parameterKey(int32_t index) const override;
  float parameter(int32_t index) const override;
  void setParameter(int32_t index, float value) override;
  // getParamStringByValue of the controller's value; the info's stepCount.
  std::string parameterText(int32_t index) const override;
  int32_t parameterSteps(int32_t index) const override;
  int32_t programParameterPosition() const override { return hasProgramParameter ? programPosition : -1; }

  int32_t programCount() const override;
  int32_t program() const override;
  /// The controller's text for the program-change parameter at that program.
  std::string programName(int32_t program) const override;
  bool setProgram(int32_t program, std::string& error) override;

  bool getState(std::vector<uint8_t>& state, std::string& error) override;
  bool setState(const std::vector<uint8_t>& state, std::string& error) override;
  /// The controller's own state.
  bool getControllerState(std::vector<uint8_t>& state, std::string& error);
  bool setControllerState(const std::vector<uint8_t>& state, std::string& error);

  void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) override;

  /// The audio output buses, when every one of them is stereo (else the
  /// main bus alone), named as the plug-in names them. The first
  /// renderPairs() turns the auxiliary buses on (render() leaves them off).
  int32_t outputPairs() const override { return static_cast<int32_t>(busNames.size()); }
  std::string outputPairName(int32_t pair) const override;
  void renderPairs(const std::vector<MidiMessage>& events, float* const* channels, int32_t frames) override;
  /// The kit setup in the component's state, for the builds the catalogue
  /// knows by class ID.
  const InstrumentDescription* kitDescription() const override { return description; }
  bool kitSetup(KitSetup::Values& values, std::string& error) override;
  bool setKitSetup(const KitSetup::Values& values, std::string& error) override;

  /// A change at `frame` of the next render() (a point in the parameter
  /// queue of the block holding that frame): the plug-in applies it there.
  void setParameterAt(int32_t index, float value, int32_t frame);

  /// The plug-in's objects, for tests that talk to them directly.
  vst3::IComponent* component() const { return componentPart; }
  vst3::IAudioProcessor* processor() const { return processorPart; }
  vst3::IEditController* controller() const { return controllerPart; }
  vst3host::ComponentHandler& handler() { return componentHandler; }
  /// The output parameter changes the plug-in reported in the last processed block.
  vst3host::ParameterChanges& outputChanges() { return reported; }
  /// The controller's description of parameter `index` (program change excluded).
  const vst3::ParameterInfo& info(int32_t index) const { return parameters[static_cast<size_t>(index)]; }
  const vst3::ParameterInfo* programParameter() const { return hasProgramParameter ? &programInfo : nullptr; }

 private:
  void unload();
  // Renders `frames` frames from `offset` into `pairs` pairs of channels
  // (left and right of each, already at offset).
  void runBlock(const std::vector<MidiMessage>& events, size_t& next, int32_t offset, float* const* channels,
                int32_t pairs, int32_t frames);
  void renderIn(const std::vector<MidiMessage>& events, float* const* channels, int32_t pairs, int32_t frames);
  // Every output bus stereo and on (the component stopped and started
  // around it, as the interface asks).
  void activateOutputs();

  void* library = nullptr;
  vst3::IPluginFactory* factory = nullptr;
  vst3::IComponent* componentPart = nullptr;
  vst3::IAudioProcessor* processorPart = nullptr;
  vst3::IEditController* controllerPart = nullptr;
  bool separateController = false;
  bool processing = false;
  std::string className;
  std::string classIdText;
  int32_t maxBlock = 0;
  const InstrumentDescription* description = nullptr;
  std::vector<std::string> busNames;
  bool outputsActive = false;
  std::vector<vst3::AudioBusBuffers> buses;
  std::vector<float*> busChannels;

  std::vector<vst3::ParameterInfo> parameters;
  std::vector<float> pendingValues;
  std::vector<bool> pending;
  vst3::ParameterInfo programInfo{};
  bool hasProgramParameter = false;
  int32_t programPosition = -1;
  int32_t pendingProgram = -1;
  struct TimedChange {
    int32_t frame;
    vst3::ParamID id;
    float value;
  };
  std::vector<TimedChange> timedChanges;

  vst3host::ComponentHandler componentHandler;
  vst3host::EventList events;
  vst3host::ParameterChanges changes;
  vst3host::ParameterChanges reported;
};
