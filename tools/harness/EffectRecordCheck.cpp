/*
 * Checks an effect record field by field and returns the first problem as text. The four entry
 * points come first, in table order, then the four counts, so a null dispatcher is reported even
 * when a count is also wrong.
 */
#include "EffectRecordCheck.h"

namespace {

std::string countProblem(const char* field, VstInt32 value, VstInt32 most) {
  // Negative counts are refused as well: a numParams of 5000 gives "numParams is 5000 (0 to 4096
  // allowed)".
  if (value >= 0 && value <= most) return {};
  return std::string(field) + " is " + std::to_string(value) + " (0 to " + std::to_string(most) + " allowed)";
}

}  // namespace

std::string EffectRecordCheck::problemWith(const AEffect& effect) {
  // process (the accumulating call) may be missing: the harness renders
  // through processReplacing only.
  struct Entry {
    const char* name;
    bool present;
  };
  const Entry entries[] = {
      {"dispatcher", effect.dispatcher != nullptr},
      {"setParameter", effect.setParameter != nullptr},
      {"getParameter", effect.getParameter != nullptr},
      {"processReplacing", effect.processReplacing != nullptr},
  };
  for (const Entry& entry : entries) {
    if (!entry.present) return std::string(entry.name) + " is null";
  }
  // All four messages are built before the first non-empty one is returned.
  for (const std::string& problem : {countProblem("numParams", effect.numParams, kMaxParameters),
                                     countProblem("numPrograms", effect.numPrograms, kMaxPrograms),
                                     countProblem("numInputs", effect.numInputs, kMaxChannels),
                                     countProblem("numOutputs", effect.numOutputs, kMaxChannels)}) {
    if (!problem.empty()) return problem;
  }
  return {};
}
