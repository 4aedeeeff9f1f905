// The CLAP host of the real-time test: the library's first plug-in created
// with a host offering params and thread-check, activated for the block
// length and started; prepare() lays the block's changes (as value events
// at its first frame, over every parameter of the list, the program
// included) and its notes (MIDI events and CLAP note events by turns) into
// room reserved at load, and the main-thread callback the plug-in asked for
// runs there; process() is the process call a host's audio thread makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AudioPathDriver.h"
#include "ClapInterface.h"

class ClapAudioPathDriver : public AudioPathDriver {
 public:
  ClapAudioPathDriver();
  ~ClapAudioPathDriver() override;

  bool load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) override;
  int32_t parameterCount() const override { return static_cast<int32_t>(params.size()); }
  void prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) override;
  void process(float* left, float* right, int32_t frames) override;

 private:
  union AnyEvent {
    clap::EventHeader header;
    clap::NoteEvent note;
    clap::MidiEvent midi;
    clap::ParamValueEvent value;
  };

  void* library = nullptr;
  const clap::PluginEntry* entry = nullptr;
  const clap::Plugin* plugin = nullptr;
  clap::Host host{};
  std::vector<clap::ParamInfo> params;
  std::vector<AnyEvent> events;
  size_t eventCount = 0;
  clap::InputEvents inEvents{};
  clap::OutputEvents outEvents{};
  bool callbackRequested = false;
  bool inAudio = false;
  uint32_t noteTurn = 0;
};
