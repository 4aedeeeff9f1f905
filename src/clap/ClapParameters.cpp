/*
 * Translates between CLAP's parameter list and the instrument's indices. The program entry, when
 * present, is list entry 0 with the fixed id kProgramId. Values convert both ways: continuous
 * slots pass through as 0 to 1, choice slots as choice numbers. Texts and parsing use
 * ParameterValues.
 */
#include "ClapParameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ParameterValues.h"

namespace {

// snprintf cuts text to capacity minus one and still ends it with a null, so long names are
// shortened.
void copyName(char* target, size_t capacity, const std::string& text) {
  std::snprintf(target, capacity, "%s", text.c_str());
}

}  // namespace

ClapParameters::ClapParameters(const InstrumentDescription& description) : description(description) {}

uint32_t ClapParameters::count() const {
  // The program parameter counts only with more than one program.
  return static_cast<uint32_t>(instrumentCount() + (hasProgram() ? 1 : 0));
}

bool ClapParameters::info(uint32_t listIndex, clap::ParamInfo& info) const {
  if (listIndex >= count()) return false;
  std::memset(&info, 0, sizeof(info));
  if (hasProgram() && listIndex == 0) {
    info.id = kProgramId;
    info.flags = clap::kParamIsStepped | clap::kParamIsEnum | clap::kParamIsAutomatable;
    copyName(info.name, sizeof(info.name), "Program");
    info.minValue = 0.0;
    info.maxValue = description.programCount - 1;
    info.defaultValue = 0.0;
    return true;
  }
  // With a program entry, the list is shifted by one, e.g. listIndex 5 is instrument index 4.
  const auto index = static_cast<int32_t>(listIndex) - (hasProgram() ? 1 : 0);
  const ParameterSlot& slot = slotOf(index);
  // Voices are numbered from 1, e.g. with 10 slots per voice index 23 is "Voice 3".
  const std::string voice = "Voice " + std::to_string(index / description.slotsPerVoice + 1);
  info.id = static_cast<clap::Id>(index);
  info.flags = slot.automatable ? clap::kParamIsAutomatable : 0u;
  copyName(info.name, sizeof(info.name), voice + " " + slot.caption);
  copyName(info.module, sizeof(info.module), voice);
  const float stored = description.defaults[index];
  if (slot.choiceCount > 0) {
    info.flags |= clap::kParamIsStepped | clap::kParamIsEnum;
    info.minValue = 0.0;
    info.maxValue = slot.choiceCount - 1;
  } else {
    info.minValue = 0.0;
    info.maxValue = 1.0;
  }
  // The default passes 0 as the choice in use.
  info.defaultValue = toClap(index, stored, 0);
  return true;
}

int32_t ClapParameters::indexOf(clap::Id id) const {
  if (hasProgram() && id == kProgramId) return kProgram;
  // Any other id below the instrument's count is its own index.
  if (id < static_cast<clap::Id>(instrumentCount())) return static_cast<int32_t>(id);
  return kUnknown;
}

double ClapParameters::toClap(int32_t index, float stored, int inUse) const {
  const ParameterSlot& slot = slotOf(index);
  if (slot.choiceCount == 0) return stored;
  return ParameterValues::choiceOf(slot, stored, inUse);
}

bool ClapParameters::fromClap(int32_t index, double value, float& stored) const {
  if (std::isnan(value)) return false;
  const ParameterSlot& slot = slotOf(index);
  if (slot.choiceCount == 0) {
    stored = static_cast<float>(ParameterValues::unit(value));
    return true;
  }
  // Clamped to the choice range, then rounded half away from zero. With 4 choices, 1.5 gives
  // choice 2, -0.7 gives 0 and +infinity gives 3.
  const long choice = std::lround(std::fmin(std::fmax(value, 0.0), slot.choiceCount - 1.0));
  stored = ParameterValues::choiceValue(slot, static_cast<int>(choice));
  return true;
}

int32_t ClapParameters::programFromClap(double value) const {
  return ParameterValues::programOf(value, description.programCount);
}

bool ClapParameters::text(int32_t index, double value, char* buffer, uint32_t capacity) const {
  // The program parameter (kProgram) and unknown indices have no text here.
  if (!buffer || capacity == 0 || index < 0 || index >= instrumentCount()) return false;
  float stored = 0.0f;
  if (!fromClap(index, value, stored)) return false;
  // A stored choice value always selects its choice.
  ParameterValues::text(slotOf(index), stored, 0, buffer, capacity);
  return true;
}

bool ClapParameters::parse(int32_t index, const char* text, double& value) const {
  if (!text || index < 0 || index >= instrumentCount()) return false;
  const ParameterSlot& slot = slotOf(index);
  if (slot.choiceCount > 0) {
    const int choice = ParameterValues::choiceNamed(slot, text);
    // A label matching no choice is a parse failure.
    if (choice < 0) return false;
    value = choice;
    return true;
  }
  return ParameterValues::parseShown(text, value);
}
