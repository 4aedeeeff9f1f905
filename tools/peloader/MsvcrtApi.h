// msvcrt.dll as the MinGW runtimes use it: the heap (malloc and friends on
// the emulated heap), memory and string functions, character classes,
// number parsing, the standard streams (stdout and stderr are collected
// and echoed to the host's stderr), printf-style formatting, math with
// double results in ST0, errno, the "C" locale, start-up helpers and the
// abort-type functions, which stop the run with a message. Every function
// is cdecl; _iob and __mb_cur_max are variables in emulated memory.
#pragma once

#include <cstdint>
#include <string>

#include "ApiTable.h"
#include "X86Machine.h"

class MsvcrtApi {
 public:
  MsvcrtApi(ApiTable& table, X86Machine& machine);

  // Everything the emulated code wrote to stdout and stderr.
  const std::string& consoleOutput() const { return console; }
  // Whether console output is also written to the host's stderr (default true).
  void setEcho(bool on) { echo = on; }

 private:
  void installMemory();
  void installStrings();
  void installStdio();
  void installMath();
  void installRuntime();
  void writeStream(uint32_t stream, const std::string& text);
  void stop(const std::string& what);
  uint32_t allocate(uint32_t size);

  ApiTable& table;
  X86Machine& machine;
  uint32_t iob = 0;
  uint32_t errnoAddress = 0;
  std::string console;
  bool echo = true;
};
