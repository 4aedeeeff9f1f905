// The VST3 host of the real-time test: the bundle loaded and started by the
// tools' Vst3Instrument, then each block as a host's audio thread runs it:
// one process() call with the block's parameter changes (points at frame 0)
// and note events, laid out beforehand in the host objects.
#pragma once

#include "AudioPathDriver.h"
#include "Vst3HostObjects.h"
#include "Vst3Instrument.h"

class Vst3AudioPathDriver : public AudioPathDriver {
 public:
  bool load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) override;
  int32_t parameterCount() const override { return host.parameterCount(); }
  void prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) override;
  void process(float* left, float* right, int32_t frames) override;

 private:
  Vst3Instrument host;
  vst3host::EventList events;
  vst3host::ParameterChanges parameterChanges;
};
