// KERNEL32 as the plug-in runtimes use it, for one emulated thread: heaps,
// critical sections, TLS slots, module handles, error codes, waitable
// objects (semaphores, events), code-page conversion, clocks, virtual
// memory queries and debug output. Every function is stdcall.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ApiTable.h"
#include "X86Machine.h"

class PeLoader;

class Kernel32Api {
 public:
  Kernel32Api(ApiTable& table, X86Machine& machine, PeLoader& loader);

  // Texts handed to OutputDebugStringA, one entry per call.
  const std::vector<std::string>& debugOutput() const { return debugLines; }

  // Windows error codes the implementations set.
  static constexpr uint32_t kErrorInvalidHandle = 6;
  static constexpr uint32_t kErrorNotEnoughMemory = 8;
  static constexpr uint32_t kErrorInvalidParameter = 87;
  static constexpr uint32_t kErrorInsufficientBuffer = 122;
  static constexpr uint32_t kErrorModNotFound = 126;
  static constexpr uint32_t kErrorProcNotFound = 127;
  static constexpr uint32_t kErrorEnvvarNotFound = 203;
  static constexpr uint32_t kErrorNoUnicodeTranslation = 1113;

 private:
  struct KernelObject {
    enum Kind { Semaphore, Event, Mutex } kind;
    int32_t count = 0;
    int32_t maximum = 0;
    bool manualReset = false;
  };

  void installModules();
  void installSync();
  void installMemory();
  void installText();
  void installMisc();
  uint32_t newHandle(const KernelObject& object);
  KernelObject* object(uint32_t handle);
  uint32_t moduleHandle(const std::string& name);
  uint32_t procAddress(uint32_t module, uint32_t nameOrOrdinal);
  uint32_t pageProtection(uint32_t page) const;

  ApiTable& table;
  X86Machine& machine;
  PeLoader& loader;
  std::map<uint32_t, KernelObject> objects;
  uint32_t nextHandle = 0x100;
  std::vector<bool> tlsUsed;
  std::map<uint32_t, uint32_t> protections;  // page -> PAGE_* value set by VirtualProtect
  std::vector<std::string> debugLines;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
