// Where the hostile plug-ins and the tools are, from the build's definitions.
#pragma once

#include <string>

namespace hostile_test {

// The library built from HostilePlugin.cpp with HOSTILE_BEHAVIOUR=behaviour.
inline std::string hostilePlugin(const std::string& behaviour) {
  return std::string(HOSTILE_DIR) + "/hostile_" + behaviour + ".so";
}

}  // namespace hostile_test
