// printf-style formatting with the msvcrt conventions of 32-bit Windows,
// reading the arguments from the emulated stack or va_list: int and long
// are 32 bits, "ll" and "I64" 64 bits, long double is a double, "%p" is
// eight upper-case hex digits, "%S" and "%ls" are wide text. "%n" is
// refused (the formatter throws PeError).
#pragma once

#include <cstdint>
#include <string>

class X86Machine;

class PrintfFormatter {
 public:
  // args is the emulated address of the first argument word.
  PrintfFormatter(const X86Machine& machine, uint32_t args) : machine(machine), next(args) {}

  std::string format(const std::string& pattern);

 private:
  uint32_t word();
  uint64_t doubleWord();

  const X86Machine& machine;
  uint32_t next;
};
