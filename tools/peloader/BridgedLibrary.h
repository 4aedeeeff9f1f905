// A 32-bit Windows plug-in DLL loaded into an emulated process of its own,
// offered to native hosts: entry() gives a native function pointer for an
// exported entry point ("VSTPluginMain", "main"), and each effect it
// creates is a BridgedEffect with a native AEffect. A host loads the DLL,
// calls the entry point and uses the record like a native plug-in's.
//
// Entry points are native functions without context, so the library takes
// one of a fixed number of entry slots per name it hands out; at most
// kEntrySlots entry points can be out at once in a process.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BridgedEffect.h"
#include "PeLoader.h"
#include "VstInterface.h"

using BridgedEntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback audioMaster);

class BridgedLibrary {
 public:
  static constexpr int kEntrySlots = 16;

  // Loads the DLL (running its DllMain); throws PeError.
  explicit BridgedLibrary(const std::string& path);
  ~BridgedLibrary();
  BridgedLibrary(const BridgedLibrary&) = delete;
  BridgedLibrary& operator=(const BridgedLibrary&) = delete;

  // Whether the file starts like a Windows executable ("MZ").
  static bool isWindowsImage(const std::string& path);

  // A native entry point for the export name, or null when the DLL has no
  // such export (or every slot is taken).
  BridgedEntryProc entry(const std::string& name);

  PeLoader& loader() { return *peLoader; }
  LoadedModule& module() { return *dll; }
  // Every emulated call holds this lock: the emulated process runs one call at a time.
  std::recursive_mutex& lock() { return callLock; }

 private:
  friend struct BridgedEntrySlots;
  AEffect* create(uint32_t entryAddress, audioMasterCallback host);

  std::unique_ptr<PeLoader> peLoader;
  LoadedModule* dll = nullptr;
  std::recursive_mutex callLock;
  std::vector<std::unique_ptr<BridgedEffect>> effects;
  std::vector<int> slots;
};
