// What an opcode's ptr carries when it is text or a fixed-size record: facts
// of the interface. The harness sizes its buffers by them, the PE bridge
// copies these across to a 32-bit plug-in and back, the dispatcher fuzzer
// hands the plug-in buffers of exactly these sizes.
#pragma once

#include <cstdint>

#include "VstInterface.h"

// Bytes of the text the plug-in writes through ptr, the terminating zero
// included; 0 for an opcode that writes no text.
constexpr uint32_t textOutSize(VstInt32 opcode) {
  switch (opcode) {
    case effGetProgramName:
    case effGetProgramNameIndexed:
      return 25;  // 24 characters and the zero
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
      return 9;
    case effGetEffectName:
      return 33;
    case effGetVendorString:
    case effGetProductString:
    case effShellGetNextPlugin:
      return 65;
    case effGetErrorText:
      return 256;
    default:
      return 0;
  }
}

// Opcodes whose ptr is a zero-terminated text the plug-in reads.
constexpr bool isTextIn(VstInt32 opcode) {
  return opcode == effSetProgramName || opcode == effCanDo || opcode == effString2Parameter;
}

// Size of the record the plug-in fills or reads through ptr (records that
// hold no pointers, so they are alike in 32-bit and 64-bit builds); 0 for an
// opcode whose ptr is no such record.
constexpr uint32_t recordSize(VstInt32 opcode) {
  switch (opcode) {
    case effEditDraw:
      return 8;  // ERect
    case effGetInputProperties:
    case effGetOutputProperties:
      return 128;  // VstPinProperties
    case effGetParameterProperties:
      return 152;  // VstParameterProperties
    case effGetMidiProgramName:
    case effGetCurrentMidiProgram:
    case effGetMidiKeyName:
      return 80;  // MidiProgramName, MidiKeyName
    case effGetMidiProgramCategory:
      return 76;  // MidiProgramCategory
    case effBeginLoadBank:
    case effBeginLoadProgram:
      return 64;  // VstPatchChunkInfo
    default:
      return 0;
  }
}
