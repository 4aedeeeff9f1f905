// The one error type of the loader: a file that is not a loadable PE32 DLL,
// a missing dependency, a failed DllMain, or an emulated run that stopped
// (unimplemented import, bad memory access, invalid instruction). The
// message names what went wrong in terms a plug-in developer can act on.
#pragma once

#include <stdexcept>
#include <string>

class PeError : public std::runtime_error {
 public:
  explicit PeError(const std::string& message) : std::runtime_error(message) {}
};
