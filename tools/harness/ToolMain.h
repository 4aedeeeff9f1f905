// What the main function of every command-line tool does around its work.
#pragma once

#include <cstdio>
#include <exception>

// Returns run(argc, argv). A plug-in run through the emulator reports what it
// cannot do as an exception: that ends the tool with "name: message" on
// stderr and status 1, not an abort.
inline int runTool(const char* name, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}
