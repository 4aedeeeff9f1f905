// Port indices of every plug-in of the LV2 edition. Ports are only ever
// appended: an index, once published, keeps its meaning.
#pragma once

#include <cstdint>

namespace lv2ports {

inline constexpr uint32_t kEvents = 0;        // atom sequence of MIDI, the control input
inline constexpr uint32_t kLeft = 1;          // audio output
inline constexpr uint32_t kRight = 2;         // audio output
inline constexpr uint32_t kFirstControl = 3;  // parameter k is port kFirstControl + k

}  // namespace lv2ports
