// The state the VST3 and CLAP editions save, as their hosts read and
// change it: the VST 2.4 chunk, then the kit setup's record (KitSetup's
// record format). A chunk alone holds the default setup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "InstrumentDescription.h"
#include "KitSetup.h"

class KitStateBytes {
 public:
  /// The setup of `description`'s instrument with its defaults.
  static std::unique_ptr<KitSetup> setupOf(const InstrumentDescription& description);

  /// The setup `state` holds: its record's values, or the defaults for a
  /// chunk alone. False with error set for bytes that are neither.
  static bool read(const InstrumentDescription& description, const std::vector<uint8_t>& state,
                   KitSetup::Values& values, std::string& error);
  /// `state` with a record of `values` in place of the one it holds (a
  /// chunk alone gains one). False with error set, `state` unchanged, for
  /// values out of the instrument's ranges or bytes that are no state.
  static bool write(const InstrumentDescription& description, std::vector<uint8_t>& state,
                    const KitSetup::Values& values, std::string& error);
};
