// The instrument's parameters as CLAP parameters. Ids are fixed forever:
// parameter k of the instrument (voice x slots + slot, the chunk's order)
// has id k; the program parameter (instruments with programs) has
// kProgramId and comes first in the list, so hosts that restore values one
// by one in list order choose the program before they set its values.
//
// Values: a continuous slot's CLAP value is the stored value itself (0 to
// 1); a choice slot (the filter outputs) is stepped, its CLAP value the
// choice's number, stored as that choice's value; the program parameter is
// stepped over the program numbers. Values beyond the range are held at its
// ends, NaN refused. Texts are those the editor shows (ParameterValues):
// trunc(value x 100) for a value, the choice's label, the program's name.
#pragma once

#include <cstdint>

#include "ClapInterface.h"
#include "InstrumentDescription.h"

class ClapParameters {
 public:
  static constexpr clap::Id kProgramId = 0x10000;
  /// What indexOf answers for the program parameter and for unknown ids.
  static constexpr int32_t kProgram = -2;
  static constexpr int32_t kUnknown = -1;

  explicit ClapParameters(const InstrumentDescription& description);

  uint32_t count() const;
  /// The instrument's parameter count (without the program parameter).
  int32_t instrumentCount() const { return description.parameterCount(); }
  bool hasProgram() const { return description.programCount > 1; }

  /// Fills the description of list entry `listIndex`.
  bool info(uint32_t listIndex, clap::ParamInfo& info) const;
  /// The instrument's index of `id`, kProgram or kUnknown.
  int32_t indexOf(clap::Id id) const;

  /// The CLAP value of instrument parameter `index` holding `stored`; for a
  /// choice value that selects no choice, `inUse` (the choice the voice
  /// plays, Instrument::choiceInUse).
  double toClap(int32_t index, float stored, int inUse) const;
  /// The value to store for CLAP value `value` of instrument parameter
  /// `index`, held within the parameter's range; false for NaN.
  bool fromClap(int32_t index, double value, float& stored) const;
  /// The program number for CLAP value `value` of the program parameter.
  int32_t programFromClap(double value) const;

  /// The editor's text of a value of instrument parameter `index`.
  bool text(int32_t index, double value, char* buffer, uint32_t capacity) const;
  bool parse(int32_t index, const char* text, double& value) const;

 private:
  const ParameterSlot& slotOf(int32_t index) const { return description.slotOf(index); }

  const InstrumentDescription& description;
};
