// The loader of the emulated process: reads a 32-bit Windows DLL, maps it
// into the X86Machine (at its preferred base, or relocated when that range
// is taken or another base is asked for), binds every import (to the
// host-side system libraries, or to other DLLs found next to it, by name
// or ordinal), sets up its static thread storage, runs its TLS callbacks
// and DllMain for process attach, and finds its exports. Unloading runs
// the detach calls in reverse and frees the memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApiTable.h"
#include "LoadedModule.h"
#include "X86Machine.h"

class Kernel32Api;
class MsvcrtApi;
class WindowsUiApi;

class PeLoader {
 public:
  PeLoader();
  ~PeLoader();
  PeLoader(const PeLoader&) = delete;
  PeLoader& operator=(const PeLoader&) = delete;

  X86Machine& machine() { return *cpu; }
  ApiTable& apis() { return *table; }
  Kernel32Api& kernel32() { return *kernel; }
  MsvcrtApi& msvcrt() { return *crt; }
  WindowsUiApi& windowsUi() { return *ui; }

  // Loads the DLL at path; base 0 means its preferred base. A DLL already
  // loaded is only counted again. Throws PeError (and leaves nothing
  // mapped) when the file, a dependency or DllMain fails.
  LoadedModule& load(const std::string& path, uint32_t base = 0);
  // The same for a DLL file held in memory, named name; only the system
  // libraries can satisfy its imports. With start false, the module is
  // mapped, relocated and bound and gets its thread storage, but none of
  // its code runs (no TLS callbacks, no DllMain) and it is never detached.
  LoadedModule& loadFromMemory(const std::vector<uint8_t>& file, const std::string& name, uint32_t base = 0,
                               bool start = true);
  // Drops one reference; the last one detaches and unmaps the module (and
  // then its dependencies). Throws PeError when a detach call fails; the
  // module is gone all the same.
  void unload(LoadedModule& module);

  // A loaded module by file name (case-insensitive, ".dll" optional), or a
  // system library the loader stands in for; null when neither.
  LoadedModule* findModule(const std::string& name);
  LoadedModule* moduleAt(uint32_t handle);
  // The handle that GetModuleHandle(NULL) answers: a small stand-in for the host program.
  uint32_t hostModule() const { return hostBase; }

  // Address of an export, 0 when the module has none of that name or ordinal.
  uint32_t exportAddress(const LoadedModule& module, const std::string& name);
  uint32_t exportAddress(const LoadedModule& module, uint16_t ordinal);
  // Imports of the module that are bound to "not implemented" stubs.
  std::vector<std::string> unimplementedImports(const LoadedModule& module) const;

 private:
  uint32_t mapSynthetic(const std::string& name, uint32_t from);
  LoadedModule& mapImage(PeImage image, const std::string& name, const std::string& path, uint32_t base, bool start);
  uint32_t bindImport(LoadedModule& module, const PeImport& import);
  // An export by name (when name is not null) or ordinal, following
  // forwarders at most a few steps deep.
  uint32_t resolveExport(const LoadedModule& module, const std::string* name, uint16_t ordinal, int depth);
  uint32_t resolveForwarder(const std::string& forwarder, const std::string& user, int depth);
  void setUpThreadStorage(LoadedModule& module);
  void startModule(LoadedModule& module);
  void runTlsCallbacks(LoadedModule& module, uint32_t reason);
  void release(LoadedModule& module, bool detach);

  std::unique_ptr<X86Machine> cpu;
  std::unique_ptr<ApiTable> table;
  std::unique_ptr<Kernel32Api> kernel;
  std::unique_ptr<MsvcrtApi> crt;
  std::unique_ptr<WindowsUiApi> ui;
  std::vector<std::unique_ptr<LoadedModule>> modules;
  uint32_t hostBase = 0;
  std::vector<bool> tlsIndexUsed;
};
