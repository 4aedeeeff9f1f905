// Port indices of every plug-in of the LV2 edition. Ports are only ever
// appended: an index, once published, keeps its meaning.
#pragma once

#include <cstdint>
#include <string>

namespace lv2ports {

inline constexpr uint32_t kEvents = 0;        // atom sequence of MIDI, the control input
inline constexpr uint32_t kLeft = 1;          // audio output
inline constexpr uint32_t kRight = 2;         // audio output
inline constexpr uint32_t kFirstControl = 3;  // parameter k is port kFirstControl + k
// The kit setup's controls and the Multi plug-ins' extra outputs follow the
// parameters' ports (Lv2SetupPorts).

// Each instrument's second plug-in, with an output per voice: its URI and
// name from the stereo plug-in's.
inline std::string multiUri(const std::string& uri) {
  return uri + "/multi";
}
inline std::string multiName(const std::string& name) {
  return name + " Multi";
}

}  // namespace lv2ports
