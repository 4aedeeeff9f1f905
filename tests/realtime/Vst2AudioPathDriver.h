// The VST 2.4 host of the real-time test: the plug-in library loaded by the
// harness's PluginLibrary, a host callback that answers from fixed records
// (nothing it does allocates), and a block as a host's audio thread runs it:
// setParameter for each change, effProcessEvents, processReplacing.
#pragma once

#include <memory>

#include "AudioPathDriver.h"
#include "PluginLibrary.h"
#include "VstTimeInfo.h"

class Vst2AudioPathDriver : public AudioPathDriver {
 public:
  Vst2AudioPathDriver() = default;
  ~Vst2AudioPathDriver() override;

  bool load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) override;
  int32_t parameterCount() const override { return effect ? effect->numParams : 0; }
  void prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) override;
  void process(float* left, float* right, int32_t frames) override;

 private:
  static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);

  PluginLibrary library;
  AEffect* effect = nullptr;
  VstTimeInfo transport{};
  float rate = 48000.0f;
  int32_t blockLength = 0;
  std::vector<ParameterChange> pendingChanges;
  MidiEventList pendingNotes;
  std::vector<float> silence;
  std::vector<std::vector<float>> extraOutputs;
  std::vector<float*> inputs;
  std::vector<float*> outputs;
};
