/*
 * Keeps a map from normalized library name to import name to Entry, and turns lookups into
 * emulated addresses. A data entry gives its stored address. A function entry gets one stub from
 * the machine on its first resolve and reuses it after that. Anything else gets a failing stub,
 * cached by label and recorded so that isUnimplemented can recognize it.
 */
#include "ApiTable.h"

#include <algorithm>
#include <cctype>

// Lower-cases the name and adds ".dll" when it has no dot, so "KERNEL32" and "kernel32.DLL" both
// give "kernel32.dll".
std::string ApiTable::key(const std::string& dll) {
  std::string k = dll;
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (k.find('.') == std::string::npos) k += ".dll";
  return k;
}

void ApiTable::function(const std::string& dll, const std::string& name, CallConv conv, int argWords,
                        StubHandler handler) {
  Entry& e = libraries[key(dll)][name];
  e.conv = conv;
  e.argWords = argWords;
  e.result = ResultKind::Integer;
  e.handler = std::move(handler);
}

void ApiTable::doubleFunction(const std::string& dll, const std::string& name, int argWords, StubHandler handler) {
  Entry& e = libraries[key(dll)][name];
  e.conv = CallConv::Cdecl;
  e.argWords = argWords;
  e.result = ResultKind::Double;
  e.handler = std::move(handler);
}

void ApiTable::data(const std::string& dll, const std::string& name, uint32_t address) {
  libraries[key(dll)][name].dataAddress = address;
}

bool ApiTable::hasLibrary(const std::string& dll) const {
  return libraries.count(key(dll)) != 0;
}

uint32_t ApiTable::resolve(const std::string& dll, const std::string& name) {
  auto lib = libraries.find(key(dll));
  if (lib != libraries.end()) {
    auto found = lib->second.find(name);
    if (found != lib->second.end()) {
      Entry& e = found->second;
      // A nonzero data address wins over a function registered under the same name.
      if (e.dataAddress) return e.dataAddress;
      if (!e.stub) e.stub = machine.addStub(dll + "!" + name, e.conv, e.argWords, e.result, e.handler);
      return e.stub;
    }
  }
  // Labels use the library name as the caller spelled it, so differently cased spellings of a
  // missing import get separate failing stubs.
  return failingStub(dll + "!" + name);
}

uint32_t ApiTable::resolve(const std::string& dll, uint16_t ordinal) {
  // Ordinals are never looked up; each one gets a failing stub with a label such as
  // "msvcrt.dll!#12".
  return failingStub(dll + "!#" + std::to_string(ordinal));
}

uint32_t ApiTable::failingStub(const std::string& label) {
  auto found = failingStubs.find(label);
  if (found != failingStubs.end()) return found->second;
  const uint32_t stub = machine.addFailingStub(label, "import " + label + " is not implemented by the loader");
  failingStubs[label] = stub;
  failing.insert(stub);
  return stub;
}
