#include "ParameterValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int ParameterValues::shownNumber(float value) {
  const float scaled = value * 100.0f;
  if (!std::isfinite(scaled)) return 0;
  if (scaled >= 2147483520.0f) return 2147483647;
  if (scaled <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(scaled);
}

int ParameterValues::choiceOf(const ParameterSlot& slot, float value, int inUse) {
  const int selected = slot.selectedChoice(value);
  if (selected >= 0) return selected;
  return std::clamp(inUse, 0, std::max(slot.choiceCount - 1, 0));
}

float ParameterValues::choiceValue(const ParameterSlot& slot, int choice) {
  if (slot.choiceCount <= 0) return 0.0f;
  return slot.choices[std::clamp(choice, 0, slot.choiceCount - 1)].value;
}

void ParameterValues::text(const ParameterSlot& slot, float value, int inUse, char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  if (slot.choiceCount > 0)
    std::snprintf(buffer, capacity, "%s", slot.choices[choiceOf(slot, value, inUse)].label);
  else
    std::snprintf(buffer, capacity, "%i", shownNumber(value));
}

bool ParameterValues::parseShown(const char* text, double& value) {
  if (!text) return false;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || !std::isfinite(number)) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  value = unit(number / 100.0);
  return true;
}

double ParameterValues::unit(double value) {
  if (std::isnan(value)) return value;
  return std::clamp(value, 0.0, 1.0);
}

int ParameterValues::midiVelocity(double velocity) {
  if (!(velocity > 0.0)) return 0;
  if (velocity >= 1.0) return 127;
  return static_cast<int>(std::clamp<long>(std::lround(velocity * 127.0), 1, 127));
}
