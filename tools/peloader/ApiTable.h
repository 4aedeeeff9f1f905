// The system libraries the loader stands in for (KERNEL32, msvcrt, USER32,
// GDI32): every function and variable implemented on the host, by library
// and name. Binding an import asks the table for an address: a stub slot
// for a function (created on first use, shared by every module), the
// variable's emulated memory for data, or, for anything the table lacks, a
// stub that stops the run naming the import ("KERNEL32.dll!Foo").
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "X86Machine.h"

class ApiTable {
 public:
  explicit ApiTable(X86Machine& machine) : machine(machine) {}

  void function(const std::string& dll, const std::string& name, CallConv conv, int argWords, StubHandler handler);
  void doubleFunction(const std::string& dll, const std::string& name, int argWords, StubHandler handler);
  void data(const std::string& dll, const std::string& name, uint32_t address);

  // Whether the table stands in for the library (names compare without case).
  bool hasLibrary(const std::string& dll) const;
  uint32_t resolve(const std::string& dll, const std::string& name);
  uint32_t resolve(const std::string& dll, uint16_t ordinal);
  // Whether a bound address belongs to an import the table does not implement.
  bool isUnimplemented(uint32_t address) const { return failing.count(address) != 0; }

 private:
  struct Entry {
    CallConv conv = CallConv::Cdecl;
    int argWords = 0;
    ResultKind result = ResultKind::Integer;
    StubHandler handler;
    uint32_t dataAddress = 0;
    uint32_t stub = 0;
  };

  static std::string key(const std::string& dll);
  uint32_t failingStub(const std::string& label);

  X86Machine& machine;
  std::map<std::string, std::map<std::string, Entry>> libraries;  // lower-case dll -> name -> entry
  std::map<std::string, uint32_t> failingStubs;                   // label -> stub
  std::set<uint32_t> failing;
};
