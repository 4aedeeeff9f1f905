// What a host-side implementation of an imported function sees of one call
// from the emulated code: its stack arguments (32-bit words after the return
// address) and the result it hands back (EAX, or ST0 for double results).
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "X86Machine.h"

class ImportCall {
 public:
  ImportCall(X86Machine& machine, uint32_t stackPointer) : machine(machine), stackPointer(stackPointer) {}

  // Argument word i (0 is the first argument).
  uint32_t arg(int i) const { return machine.read32(argAddress(i)); }
  int32_t argInt(int i) const { return static_cast<int32_t>(arg(i)); }
  float argFloat(int i) const { return std::bit_cast<float>(arg(i)); }
  // A double spans the two words i and i + 1.
  double argDouble(int i) const {
    return std::bit_cast<double>(static_cast<uint64_t>(arg(i)) | (static_cast<uint64_t>(arg(i + 1)) << 32));
  }
  // The zero-terminated text argument i points at ("" for a null pointer).
  std::string argString(int i) const { return arg(i) ? machine.readString(arg(i)) : std::string(); }
  uint32_t argAddress(int i) const { return stackPointer + 4 + 4 * static_cast<uint32_t>(i); }

  void setResult(uint32_t value) { result = value; }
  void setResult(int32_t value) { result = static_cast<uint32_t>(value); }
  void setDoubleResult(double value) { doubleResult = value; }

  X86Machine& machine;
  uint32_t stackPointer;
  uint32_t result = 0;
  double doubleResult = 0.0;
};
