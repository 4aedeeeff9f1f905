// The LV2 host of the real-time test, on lilv: the bundle's plug-in
// instantiated with urid:map and its block length, every port connected
// once; prepare() writes the block's notes into the MIDI input's atom
// sequence and the changes into the control ports, process() is the run()
// a host's audio thread makes (nothing on the host's side allocates there).
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include "AudioPathDriver.h"
#include "UridMap.h"

class Lv2AudioPathDriver : public AudioPathDriver {
 public:
  Lv2AudioPathDriver() = default;
  ~Lv2AudioPathDriver() override;

  // `path` is a bundle folder holding one plug-in.
  bool load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) override;
  int32_t parameterCount() const override { return static_cast<int32_t>(controls.size()); }
  void prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) override;
  void process(float* left, float* right, int32_t frames) override;

 private:
  struct AtomPort {
    uint32_t port;
    bool input;
    std::vector<uint64_t> buffer;
  };

  void resetSequence(std::vector<uint64_t>& buffer, bool input);

  UridMap urids;
  LV2_URID sequenceType = 0, chunkType = 0, frameTime = 0, midiType = 0;
  LilvWorld* world = nullptr;
  LilvInstance* instance = nullptr;
  std::vector<float> controlValues;   // the control inputs, in port order
  std::vector<uint32_t> controls;     // their ports
  std::vector<float> controlOutputs;  // one per port
  std::vector<uint32_t> audioOutputs;
  std::vector<std::vector<float>> extraOutputs;
  std::vector<float> silence;
  std::vector<AtomPort> atomPorts;  // the MIDI input first, if any
  bool hasMidiInput = false;
  int32_t blockLength = 0;
  std::vector<LV2_Options_Option> options;
  LV2_Feature mapFeature{}, unmapFeature{}, optionsFeature{}, boundedFeature{};
};
