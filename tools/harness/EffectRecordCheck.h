// What a host checks in the effect record an entry point returns before it
// calls anything through it: the entries it cannot do without and counts it
// sizes its own tables and loops by.
#pragma once

#include <string>

#include "VstInterface.h"

class EffectRecordCheck {
 public:
  // Upper bounds for the counts; more is a damaged or hostile record.
  static constexpr VstInt32 kMaxParameters = 4096;
  static constexpr VstInt32 kMaxPrograms = 4096;
  static constexpr VstInt32 kMaxChannels = 64;

  // Empty when the record (whose magic is already checked) can be used;
  // otherwise the first field found wrong, with its value and what is allowed.
  static std::string problemWith(const AEffect& effect);
};
