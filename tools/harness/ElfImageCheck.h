// Reads an ELF file's headers before the system loader maps it. The loader
// trusts them: a segment that runs past the end of a truncated file faults
// (SIGBUS) inside dlopen when it is touched, and a dynamic section or a
// table that lies outside every mapped segment faults while it is read.
// This check refuses such files with a reason instead.
#pragma once

#include <string>

class ElfImageCheck {
 public:
  // Empty when the file at path is an ELF shared object for the machine and
  // word size this program runs on, with every loadable segment, the
  // dynamic section and the tables it names inside what gets mapped;
  // otherwise what is wrong, as a short phrase.
  static std::string problemWith(const std::string& path);
};
