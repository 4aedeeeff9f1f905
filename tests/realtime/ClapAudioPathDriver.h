// The CLAP host of the real-time test: the plug-in loaded, activated and
// started by the tools' ClapInstrumentHost, then each block as a host's
// audio thread runs it: one process() call with the block's value events
// and MIDI notes, laid out beforehand in a list whose room was reserved at
// load, and an output list that takes every event without keeping it.
#pragma once

#include "AudioPathDriver.h"
#include "ClapInstrumentHost.h"

class ClapAudioPathDriver : public AudioPathDriver {
 public:
  bool load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) override;
  int32_t parameterCount() const override { return host.parameterCount(); }
  void prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) override;
  void process(float* left, float* right, int32_t frames) override;

 private:
  union AnyEvent {
    clap::EventHeader header;
    clap::ParamValueEvent value;
    clap::MidiEvent midi;
  };

  ClapInstrumentHost host;
  std::vector<AnyEvent> events;
  clap::InputEvents input{};
  clap::OutputEvents output{};
};
