/*
 * Exposes the engine's Reverb as a VST 2.4 effect with two inputs, two outputs, one program and no
 * parameters; the constructor applies the fixed reverbtuning settings once, and each
 * processReplacing call hands the host's first two channels straight to it.
 */
#include "ReverbEffect.h"

#include <new>

#include "ReverbTuning.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  // With nothrow, a failed allocation returns null to the host instead of throwing.
  return new (std::nothrow) ReverbEffect(audioMaster);
}

ReverbEffect::ReverbEffect(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, 1, 0), reverb(std::make_unique<Reverb>()) {
  setNumInputs(2);
  setNumOutputs(2);
  setUniqueID(0x4256524D);  // "BVRM"
  canProcessReplacing();
  reverb->setSettings({reverbtuning::kRoomSize, reverbtuning::kDamping, reverbtuning::kWetLevel,
                       reverbtuning::kDryLevel, reverbtuning::kWidth});
  reverb->updateSettings();
}

void ReverbEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  reverb->processBlock(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames, 1);
}

bool ReverbEffect::getEffectName(char* name) {
  copyText(name, "Brakkum2 reverb", 32);
  return true;
}
