// A stereo effect plug-in around Brakkum2's reverb with the engine's fixed
// settings, built only for the comparison: it lets the reverb be timed through
// the same host harness as the third-party reverbs, on the same input.
#pragma once

#include <memory>

#include "AudioEffectX.h"
#include "Reverb.h"

class ReverbEffect : public AudioEffectX {
 public:
  explicit ReverbEffect(audioMasterCallback audioMaster);

  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  bool getEffectName(char* name) override;

 private:
  std::unique_ptr<Reverb> reverb;
};
