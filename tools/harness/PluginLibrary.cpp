#include "PluginLibrary.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include "ElfImageCheck.h"
#endif

#ifdef VSTHOST_PELOADER
#include "BridgedLibrary.h"
#include "PeError.h"
#endif

namespace {

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
}

}  // namespace

LoadStatus PluginLibrary::load(const std::string& path, const char* entryName) {
  unload();
  lastError.clear();
  if (!fileExists(path)) {
    lastError = path + ": no such file";
    return LoadStatus::fileMissing;
  }
#ifdef _WIN32
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (!module) {
    lastError = path + ": cannot load library (error " + std::to_string(::GetLastError()) + ")";
    return LoadStatus::notLoadable;
  }
  handle = module;
  auto lookup = [module](const char* name) {
    return reinterpret_cast<PluginEntryProc>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  };
#else
#ifdef VSTHOST_PELOADER
  if (BridgedLibrary::isWindowsImage(path)) {
    try {
      emulated = std::make_shared<BridgedLibrary>(path);
    } catch (const PeError& e) {
      lastError = path + ": cannot load library (" + e.what() + ")";
      return LoadStatus::notLoadable;
    }
    handle = emulated.get();
  }
#endif
  if (!handle) {
    // dlopen maps what the headers say without checking it against the file.
    if (const std::string problem = ElfImageCheck::problemWith(path); !problem.empty()) {
      lastError = path + ": cannot load library (" + problem + ")";
      return LoadStatus::notLoadable;
    }
  }
  // A path without a slash would make dlopen search the library path.
  const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NODELETE keeps the code mapped after dlclose: a plug-in whose C++
  // runtime is linked in statically keeps runtime-owned blocks (its
  // exception pool) that would otherwise show up as leaks once the library
  // is gone, and threads a plug-in left behind do not run into unmapped code.
  if (!handle) handle = ::dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* reason = ::dlerror();
    lastError = path + ": cannot load library (" + (reason ? reason : "unknown reason") + ")";
    return LoadStatus::notLoadable;
  }
  void* library = handle;
  auto lookup = [&](const char* name) {
#ifdef VSTHOST_PELOADER
    if (emulated) return emulated->entry(name);
#endif
    return reinterpret_cast<PluginEntryProc>(::dlsym(library, name));
  };
#endif
  if (entryName) {
    entryPoint = lookup(entryName);
    if (entryPoint) foundEntry = entryName;
  } else {
    for (const char* name : {"VSTPluginMain", "main"}) {
      entryPoint = lookup(name);
      if (entryPoint) {
        foundEntry = name;
        break;
      }
    }
  }
  if (entryPoint) return LoadStatus::loaded;
  lastError = path + ": not a VST 2.4 plug-in (exports no " + (entryName ? entryName : "VSTPluginMain or main") + ")";
  unload();
  return LoadStatus::noEntryPoint;
}

void PluginLibrary::unload() {
  if (handle) {
#ifdef _WIN32
    ::FreeLibrary(static_cast<HMODULE>(handle));
#else
#ifdef VSTHOST_PELOADER
    if (emulated) {
      emulated.reset();
      handle = nullptr;
    }
#endif
    if (handle) ::dlclose(handle);
#endif
  }
  handle = nullptr;
  entryPoint = nullptr;
  foundEntry.clear();
}
