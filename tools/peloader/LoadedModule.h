// One image mapped into the emulated process: a DLL the loader read from a
// file, or a system library the loader stands in for (which has only a
// small header page, so that its module handle is real memory).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PeImage.h"

struct LoadedModule {
  std::string name;  // file name, e.g. "Trommex.dll"
  std::string path;  // host path ("" for system libraries)
  std::optional<PeImage> image;
  std::vector<PeImport> imports;  // as read before binding
  uint32_t base = 0;              // also the module handle
  uint32_t size = 0;
  bool system = false;
  int references = 0;
  int tlsIndex = -1;  // slot in the static thread storage array, -1 when none
  uint32_t tlsBlock = 0;
  bool started = false;  // DllMain answered process attach
  std::vector<LoadedModule*> dependencies;
};
