// The project's CLAP host for tools and tests: loads a .clap library,
// creates its first plug-in (or the one with a given id), activates it and
// renders blocks with MIDI events at their frames, in the MIDI or the CLAP
// note dialect. Everything runs on the calling thread, which is the host's
// main thread and, inside render(), its audio thread as well.
//
// Parameters are those of the plug-in's list in list order, apart from a
// stepped "Program" parameter, which is the program choice. Values are
// CLAP values (a stepped choice is its number). Values set between renders
// reach the plug-in as value events at the next block's first frame;
// setParameterAt places one at a frame of the next render.
//
// The host offers the params, state and thread-check extensions unless told
// to offer none (plug-ins must work without any), and keeps a log of what
// the plug-in asked of it and of every call from a thread that was wrong
// for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClapInterface.h"
#include "InstrumentHost.h"

class ClapInstrumentHost : public InstrumentHost {
 public:
  enum class Dialect { midi, clap };

  ClapInstrumentHost();
  ~ClapInstrumentHost() override;
  ClapInstrumentHost(const ClapInstrumentHost&) = delete;
  ClapInstrumentHost& operator=(const ClapInstrumentHost&) = delete;

  /// Set before load(): offer no host extension at all.
  void setOfferExtensions(bool offer) { offerExtensions = offer; }
  /// Set before load(): the plug-in id to create (default: the first).
  void setPluginId(const std::string& id) { wantedId = id; }
  /// How render() hands over note-ons and note-offs (default MIDI).
  void setDialect(Dialect d) { dialect = d; }

  const char* format() const override { return "CLAP"; }
  bool load(const std::string& path, double sampleRate, int32_t maxBlockFrames, std::string& error) override;
  std::string name() const override;
  std::string identity() const override;

  int32_t parameterCount() const override { return static_cast<int32_t>(params.size()); }
  std::string parameterName(int32_t index) const override;
  std::string parameterKey(int32_t index) const override;
  /// The last value set since the last render, else the plug-in's.
  float parameter(int32_t index) const override;
  void setParameter(int32_t index, float value) override;
  /// A value event at `frame` of the next render().
  void setParameterAt(int32_t index, double value, uint32_t frame);

  int32_t programCount() const override;
  int32_t program() const override;
  /// The plug-in's text for the "Program" parameter at that program.
  std::string programName(int32_t program) const override;
  bool setProgram(int32_t program, std::string& error) override;

  bool getState(std::vector<uint8_t>& state, std::string& error) override;
  bool setState(const std::vector<uint8_t>& state, std::string& error) override;

  void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) override;

  /// The audio output ports (the audio-ports extension), when every one
  /// of them is stereo (else the first alone), named as the plug-in names
  /// them; renderPairs() hands a buffer to each.
  int32_t outputPairs() const override { return static_cast<int32_t>(portNames.size()); }
  std::string outputPairName(int32_t pair) const override;
  void renderPairs(const std::vector<MidiMessage>& events, float* const* channels, int32_t frames) override;
  /// The kit setup in the plug-in's state, for the builds the catalogue
  /// knows by CLAP id.
  const InstrumentDescription* kitDescription() const override { return description; }
  bool kitSetup(KitSetup::Values& values, std::string& error) override;
  bool setKitSetup(const KitSetup::Values& values, std::string& error) override;

  // What tests look at.
  const clap::Plugin* plugin() const { return instance; }
  const clap::PluginDescriptor* descriptor() const { return desc; }
  const clap::ParamInfo& parameterInfo(int32_t index) const { return params[static_cast<size_t>(index)]; }
  /// The plug-in's text for a value of parameter `index` ("" if none).
  std::string valueText(int32_t index, double value) const;
  // value_to_text of the plug-in's value; max - min of a stepped one.
  std::string parameterText(int32_t index) const override;
  int32_t parameterSteps(int32_t index) const override;
  int32_t programParameterPosition() const override { return hasProgram ? programPosition : -1; }
  int32_t rescans() const { return rescanCount; }
  /// Calls to the host from a thread that was wrong for them, by name.
  const std::vector<std::string>& threadFaults() const { return faults; }
  /// Events the plug-in sent out, in order.
  const std::vector<clap::EventHeader>& outputEvents() const { return outEvents; }

 private:
  struct Library;
  struct PendingValue {
    clap::Id id;
    double value;
    uint32_t frame;
  };

  void unload();
  void renderIn(const std::vector<MidiMessage>& events, float* const* channels, int32_t pairs, int32_t frames);
  // Renders `frames` frames from `offset` into `pairs` pairs of channels
  // (left and right of each, already at offset).
  void renderBlock(const std::vector<MidiMessage>& events, size_t& next, int32_t offset, float* const* channels,
                   int32_t pairs, int32_t frames);
  void fault(const char* call, bool mustBeMain);
  bool onAudioThread() const;

  static const void* hostExtension(const clap::Host* host, const char* id);
  static ClapInstrumentHost& of(const clap::Host* host) { return *static_cast<ClapInstrumentHost*>(host->hostData); }

  bool offerExtensions = true;
  std::string wantedId;
  Dialect dialect = Dialect::midi;

  std::unique_ptr<Library> library;
  clap::Host hostRecord{};
  const clap::Plugin* instance = nullptr;
  const clap::PluginDescriptor* desc = nullptr;
  const clap::PluginParams* paramsExt = nullptr;
  const clap::PluginState* stateExt = nullptr;
  bool processing = false;
  // Rendering, and on which thread (see onAudioThread).
  std::atomic<bool> inAudio{false};
  std::atomic<std::thread::id> audioThread{};
  bool callbackRequested = false;
  int32_t maxBlock = 0;

  const InstrumentDescription* description = nullptr;
  std::vector<std::string> portNames;
  std::vector<clap::AudioBuffer> ports;
  std::vector<float*> portChannels;

  std::vector<clap::ParamInfo> params;
  bool hasProgram = false;
  int32_t programPosition = -1;
  clap::ParamInfo programInfo{};
  std::vector<PendingValue> pending;

  int32_t rescanCount = 0;
  std::vector<std::string> faults;
  std::vector<clap::EventHeader> outEvents;
};
