#include "ClapParameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void copyName(char* target, size_t capacity, const std::string& text) {
  std::snprintf(target, capacity, "%s", text.c_str());
}

// The number a value box shows: trunc(value x 100) in float, as the editor
// computes it, held inside int's range.
int shownNumber(float value) {
  const float scaled = value * 100.0f;
  if (!std::isfinite(scaled)) return 0;
  if (scaled >= 2147483520.0f) return 2147483647;
  if (scaled <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(scaled);
}

}  // namespace

ClapParameters::ClapParameters(const ClapEdition& edition) : edition(edition) {}

uint32_t ClapParameters::count() const {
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
    info.maxValue = edition.programCount - 1;
    info.defaultValue = 0.0;
    return true;
  }
  const auto index = static_cast<int32_t>(listIndex) - (hasProgram() ? 1 : 0);
  const ParameterSlot& slot = slotOf(index);
  const std::string voice = "Voice " + std::to_string(index / edition.slotsPerVoice + 1);
  info.id = static_cast<clap::Id>(index);
  info.flags = slot.automatable ? clap::kParamIsAutomatable : 0u;
  copyName(info.name, sizeof(info.name), voice + " " + slot.caption);
  copyName(info.module, sizeof(info.module), voice);
  const float stored = edition.defaults ? edition.defaults[index] : 0.0f;
  if (slot.choiceCount > 0) {
    info.flags |= clap::kParamIsStepped | clap::kParamIsEnum;
    info.minValue = 0.0;
    info.maxValue = slot.choiceCount - 1;
  } else {
    info.minValue = 0.0;
    info.maxValue = 1.0;
  }
  info.defaultValue = toClap(index, stored);
  return true;
}

int32_t ClapParameters::indexOf(clap::Id id) const {
  if (hasProgram() && id == kProgramId) return kProgram;
  if (id < static_cast<clap::Id>(instrumentCount())) return static_cast<int32_t>(id);
  return kUnknown;
}

double ClapParameters::toClap(int32_t index, float stored) const {
  const ParameterSlot& slot = slotOf(index);
  if (slot.choiceCount == 0) return stored;
  // The choice the editor's selector shows: the last one within a
  // thousandth; for a value no choice holds (a hand-made chunk), the nearest.
  int match = -1;
  int best = 0;
  for (int c = 0; c < slot.choiceCount; ++c) {
    const float distance = std::fabs(stored - slot.choices[c].value);
    if (distance < 0.001f) match = c;
    if (distance < std::fabs(stored - slot.choices[best].value)) best = c;
  }
  if (match >= 0) return match;
  return best;
}

bool ClapParameters::fromClap(int32_t index, double value, float& stored) const {
  if (!std::isfinite(value)) return false;
  const ParameterSlot& slot = slotOf(index);
  if (slot.choiceCount == 0) {
    stored = static_cast<float>(value);
    return std::isfinite(stored);
  }
  const long choice = std::lround(std::fmin(std::fmax(value, 0.0), slot.choiceCount - 1.0));
  stored = slot.choices[choice].value;
  return true;
}

int32_t ClapParameters::programFromClap(double value) const {
  if (!std::isfinite(value)) return -1;
  return static_cast<int32_t>(std::lround(std::fmin(std::fmax(value, 0.0), edition.programCount - 1.0)));
}

bool ClapParameters::text(int32_t index, double value, char* buffer, uint32_t capacity) const {
  if (!buffer || capacity == 0 || index < 0 || index >= instrumentCount()) return false;
  const ParameterSlot& slot = slotOf(index);
  float stored = 0.0f;
  if (!fromClap(index, value, stored)) return false;
  if (slot.choiceCount > 0) {
    std::snprintf(buffer, capacity, "%s", slot.choices[static_cast<int>(toClap(index, stored))].label);
  } else {
    std::snprintf(buffer, capacity, "%i", shownNumber(stored));
  }
  return true;
}

bool ClapParameters::parse(int32_t index, const char* text, double& value) const {
  if (!text || index < 0 || index >= instrumentCount()) return false;
  const ParameterSlot& slot = slotOf(index);
  if (slot.choiceCount > 0) {
    for (int c = 0; c < slot.choiceCount; ++c)
      if (std::strcmp(text, slot.choices[c].label) == 0) {
        value = c;
        return true;
      }
    return false;
  }
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || !std::isfinite(number)) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  value = number / 100.0;
  return true;
}
