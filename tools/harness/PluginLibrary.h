// One loaded plug-in library (dlopen on Linux, LoadLibraryA on Windows) and
// the entry point it exports.
#pragma once

#include <memory>
#include <string>

#include "VstInterface.h"

// Result of loading a plug-in, from the file up to the effect record.
enum class LoadStatus {
  loaded,
  fileMissing,   // no such file
  notLoadable,   // refused before or by the system loader (not a library, wrong
                 // architecture, headers that point outside the file)
  noEntryPoint,  // a library, but no VSTPluginMain or main
  nullEffect,    // the entry point returned null
  badMagic,      // the returned record does not start with kEffectMagic
  badRecord,     // the record lacks an entry a host needs or has a count out of bounds
};

class BridgedLibrary;

using PluginEntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback audioMaster);

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary() { unload(); }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library and looks up "VSTPluginMain", else "main" (or only
  // entryName when given). On failure error() says why.
  LoadStatus load(const std::string& path, const char* entryName = nullptr);
  void unload();

  bool isLoaded() const { return handle != nullptr; }
  PluginEntryProc entry() const { return entryPoint; }
  // Name of the symbol the entry point was found under.
  const std::string& entryName() const { return foundEntry; }
  const std::string& error() const { return lastError; }

 private:
  void* handle = nullptr;
  PluginEntryProc entryPoint = nullptr;
  std::string foundEntry;
  std::string lastError;
  // A 32-bit Windows DLL, run on an emulated x86 by the PE loader (tools/peloader).
  std::shared_ptr<BridgedLibrary> emulated;
};
