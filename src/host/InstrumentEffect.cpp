/*
 * A VST 2.4 instrument base on AudioEffectX: it declares a synth with no inputs and two outputs,
 * answers the name, vendor, product and version queries from the identity it copies, and reserves
 * frames for the host's block size, capped at kMaxReservedFrames, both when the size is set and
 * when the effect is resumed.
 */
#include "InstrumentEffect.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

InstrumentEffect::InstrumentEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams,
                                   const InstrumentIdentity& identity)
    : AudioEffectX(audioMaster, numPrograms, numParams), identity(identity) {
  setNumInputs(0);
  setNumOutputs(2);
  setUniqueID(identity.uniqueID);
  // Program chunks make the host save and restore state as one opaque block; canReplacing
  // announces processReplacing.
  cEffect.flags |= effFlagsIsSynth | effFlagsProgramChunks | effFlagsCanReplacing;
}

void InstrumentEffect::resume() {
  // Switching on is the host's last word before audio.
  reserveFrames(blockSize < kMaxReservedFrames ? blockSize : kMaxReservedFrames);
  AudioEffectX::resume();
}

void InstrumentEffect::setBlockSize(VstInt32 size) {
  // Kept so that resume can reserve again with the latest size.
  blockSize = size;
  reserveFrames(size < kMaxReservedFrames ? size : kMaxReservedFrames);
}

bool InstrumentEffect::getEffectName(char* name) {
  copyText(name, identity.effectName, 32);
  return true;
}

bool InstrumentEffect::getVendorString(char* text) {
  copyText(text, identity.vendor, 64);
  return true;
}

bool InstrumentEffect::getProductString(char* text) {
  copyText(text, identity.product, 64);
  return true;
}

VstInt32 InstrumentEffect::getVendorVersion() {
  return identity.vendorVersion;
}

VstInt32 InstrumentEffect::canDo(char* text) {
  // A null query answers -1 before strcmp would read it; only the three exact, case-sensitive
  // names below answer 1.
  if (!text) return -1;
  for (const char* known : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
    if (std::strcmp(text, known) == 0) return 1;
  return -1;
}
