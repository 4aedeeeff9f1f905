// A plug-in that misbehaves in one way, chosen at build time through
// HOSTILE_BEHAVIOUR: a record a host must refuse, texts longer than any
// buffer, a chunk size out of range, or a crash or endless loop in its entry
// point, in an opcode or in processReplacing, or an exit from the process
// in an opcode. Otherwise it is a silent
// instrument with two parameters, one program and a chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "VstInterface.h"

namespace {

enum class Behaviour {
  nullDispatcher,
  nullGetParameter,
  nullProcessReplacing,
  manyParameters,
  manyPrograms,
  manyOutputs,
  negativeInputs,
  wrongMagic,
  longTexts,
  overrunTexts,
  hugeChunk,
  chunkWithoutData,
  crashInEntry,
  crashInOpcode,
  crashInProcess,
  hangInEntry,
  hangInOpcode,
  exitInOpcode,
};

constexpr Behaviour kBehaviour = Behaviour::HOSTILE_BEHAVIOUR;

constexpr size_t kLongText = 600;
constexpr size_t kOverrunText = 1500;

// A write to an address no process maps: a real fault, which a sanitizer
// runtime cannot answer before the access (it is not null).
void crash() {
  volatile uintptr_t address = 8;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// Never returns; the volatile store keeps the loop from being optimised away.
void spinForever() {
  volatile unsigned turns = 0;
  for (;;) turns = turns + 1;
}

void writeText(void* ptr, const char* text) {
  if (!ptr) return;
  auto* out = static_cast<char*>(ptr);
  size_t length = std::strlen(text);
  if (kBehaviour == Behaviour::longTexts || kBehaviour == Behaviour::overrunTexts) {
    length = kBehaviour == Behaviour::longTexts ? kLongText : kOverrunText;
    for (size_t i = 0; i < length; ++i) out[i] = text[i % std::strlen(text)];
  } else {
    std::memcpy(out, text, length);
  }
  out[length] = 0;
}

float parameters[2] = {0.25f, 0.75f};
uint8_t chunk[8] = {1, 2, 3, 4, 5, 6, 7, 8};

VstIntPtr VSTCALLBACK dispatch(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/, void* ptr,
                               float /*opt*/) {
  switch (opcode) {
    case effOpen:
      if (kBehaviour == Behaviour::exitInOpcode) std::_Exit(0);
      return 0;
    case effSetSampleRate:
      if (kBehaviour == Behaviour::crashInOpcode) crash();
      if (kBehaviour == Behaviour::hangInOpcode) spinForever();
      return 0;
    case effGetEffectName:
      writeText(ptr, "Hostile");
      return 1;
    case effGetVendorString:
      writeText(ptr, "Hostile Vendor");
      return 1;
    case effGetProductString:
      writeText(ptr, "Hostile Product");
      return 1;
    case effGetParamName:
      writeText(ptr, index == 0 ? "Gain" : "Tone");
      return 0;
    case effGetParamLabel:
      writeText(ptr, "dB");
      return 0;
    case effGetParamDisplay:
      writeText(ptr, "0.5");
      return 0;
    case effGetProgramName:
      writeText(ptr, "Only");
      return 0;
    case effGetProgramNameIndexed:
      writeText(ptr, "Only");
      return 1;
    case effGetChunk:
      if (!ptr) return 0;
      if (kBehaviour == Behaviour::hugeChunk) {
        *static_cast<void**>(ptr) = chunk;
        return INT32_MAX;
      }
      *static_cast<void**>(ptr) = kBehaviour == Behaviour::chunkWithoutData ? nullptr : chunk;
      return sizeof(chunk);
    case effGetVstVersion:
      return kVstVersion;
    case effGetPlugCategory:
      return kPlugCategSynth;
    case effClose:
      return 1;
    default:
      return 0;
  }
}

void VSTCALLBACK setParameter(AEffect* /*effect*/, VstInt32 index, float value) {
  if (index >= 0 && index < 2) parameters[index] = value;
}

float VSTCALLBACK getParameter(AEffect* /*effect*/, VstInt32 index) {
  return index >= 0 && index < 2 ? parameters[index] : 0.0f;
}

void VSTCALLBACK processReplacing(AEffect* effect, float** /*inputs*/, float** outputs, VstInt32 frames) {
  if (kBehaviour == Behaviour::crashInProcess) crash();
  for (VstInt32 channel = 0; channel < effect->numOutputs; ++channel) {
    for (VstInt32 i = 0; i < frames; ++i) outputs[channel][i] = 0.0f;
  }
}

AEffect record;

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  if (kBehaviour == Behaviour::crashInEntry) crash();
  if (kBehaviour == Behaviour::hangInEntry) spinForever();
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  record = AEffect{};
  record.magic = kBehaviour == Behaviour::wrongMagic ? 0x12345678 : kEffectMagic;
  record.dispatcher = kBehaviour == Behaviour::nullDispatcher ? nullptr : dispatch;
  record.setParameter = setParameter;
  record.getParameter = kBehaviour == Behaviour::nullGetParameter ? nullptr : getParameter;
  record.processReplacing = kBehaviour == Behaviour::nullProcessReplacing ? nullptr : processReplacing;
  record.numPrograms = kBehaviour == Behaviour::manyPrograms ? INT32_MAX : 1;
  record.numParams = kBehaviour == Behaviour::manyParameters ? INT32_MAX : 2;
  record.numInputs = kBehaviour == Behaviour::negativeInputs ? -1 : 0;
  record.numOutputs = kBehaviour == Behaviour::manyOutputs ? INT32_MAX : 2;
  record.flags = effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks;
  record.uniqueID = 0x486F7374;  // 'Host'
  record.version = 1;
  return &record;
}
