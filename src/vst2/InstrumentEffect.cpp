/*
 * Sets up the VST 2.4 face shared by the instruments. The constructor fixes zero inputs, two
 * outputs, the unique ID and the flags from the description. Both resume and setBlockSize pass a
 * capped frame count on to the subclass's reserveFrames. The text queries copy description fields
 * into host buffers of fixed widths.
 */
#include "InstrumentEffect.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

InstrumentEffect::InstrumentEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams,
                                   const InstrumentDescription& description)
    : AudioEffectX(audioMaster, numPrograms, numParams), description(description) {
  setNumInputs(0);
  setNumOutputs(2);
  setUniqueID(description.vst2UniqueId);
  // effFlagsProgramChunks makes the host save and restore state as one chunk rather than value by
  // value.
  cEffect.flags |= effFlagsIsSynth | effFlagsProgramChunks | effFlagsCanReplacing;
}

void InstrumentEffect::resume() {
  // Switching on is the host's last word before audio.
  reserveFrames(blockSize < kMaxReservedFrames ? blockSize : kMaxReservedFrames);
  AudioEffectX::resume();
}

void InstrumentEffect::setBlockSize(VstInt32 size) {
  blockSize = size;
  reserveFrames(size < kMaxReservedFrames ? size : kMaxReservedFrames);
}

bool InstrumentEffect::getEffectName(char* name) {
  // copyText gets the buffer capacity: 32 for the effect name, 64 for the vendor and product
  // strings below.
  copyText(name, description.vst2EffectName, 32);
  return true;
}

bool InstrumentEffect::getVendorString(char* text) {
  copyText(text, description.vendor, 64);
  return true;
}

bool InstrumentEffect::getProductString(char* text) {
  copyText(text, description.vst2Product, 64);
  return true;
}

VstInt32 InstrumentEffect::getVendorVersion() {
  return description.vst2VendorVersion;
}

VstInt32 InstrumentEffect::canDo(char* text) {
  if (!text) return -1;
  // The match is exact and case-sensitive; any other question, such as "sendVstEvents", falls
  // through to -1.
  for (const char* known : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
    if (std::strcmp(text, known) == 0) return 1;
  return -1;
}
