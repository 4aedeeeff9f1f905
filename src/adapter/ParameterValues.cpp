/*
 * Turns stored values into shown text and back, maps normalized and plain host values onto
 * choices, list steps and programs, and turns velocities into MIDI velocities; null, NaN and
 * out-of-range input is clamped or refused rather than failing.
 */
#include "ParameterValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Instrument.h"

int ParameterValues::shownNumber(float value) {
  const float scaled = value * 100.0f;
  if (!std::isfinite(scaled)) return 0;
  // Any float from the largest one below 2^31 upward returns INT_MAX, so the cast below never
  // overflows.
  if (scaled >= 2147483520.0f) return 2147483647;
  if (scaled <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(scaled);
}

int ParameterValues::choiceOf(const ParameterSlot& slot, float value, int inUse) {
  const int selected = slot.selectedChoice(value);
  if (selected >= 0) return selected;
  // A value that selects no choice falls back to inUse, clamped so that even an out-of-range inUse
  // gives a valid index.
  return std::clamp(inUse, 0, std::max(slot.choiceCount - 1, 0));
}

float ParameterValues::choiceValue(const ParameterSlot& slot, int choice) {
  if (slot.choiceCount <= 0) return 0.0f;
  return slot.choices[std::clamp(choice, 0, slot.choiceCount - 1)].value;
}

int ParameterValues::choiceNamed(const ParameterSlot& slot, const char* text) {
  if (!text) return -1;
  for (int c = 0; c < slot.choiceCount; ++c)
    if (std::strcmp(text, slot.choices[c].label) == 0) return c;
  return -1;
}

int ParameterValues::stepOf(double normalized, int steps) {
  // !(x > 0) also catches NaN; for example, 0.5 with 3 steps gives trunc(0.5 x 4) = 2.
  if (!(normalized > 0.0)) return 0;
  if (normalized >= 1.0) return steps;
  return std::min(steps, static_cast<int>(normalized * (steps + 1)));
}

double ParameterValues::stepValue(int step, int steps) {
  return steps > 0 ? static_cast<double>(step) / steps : 0.0;
}

int ParameterValues::programOf(double plain, int count) {
  if (std::isnan(plain) || count <= 0) return -1;
  // For example, 2.6 with 4 programs rounds to 3; 9 is held to 3 and -1 to 0.
  return static_cast<int>(std::lround(std::fmin(std::fmax(plain, 0.0), count - 1.0)));
}

int ParameterValues::programNamed(Instrument& instrument, const char* text) {
  if (!text) return -1;
  for (int32_t p = 0; p < instrument.programCount(); ++p) {
    // Room for a 24-character name and its terminator, zeroed afresh for each program.
    char name[25] = {};
    instrument.programName(p, name);
    if (std::strcmp(name, text) == 0) return p;
  }
  return -1;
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
  // For example, 0.003 gives round(0.381) = 0, which is raised to 1 so that any positive velocity
  // still makes a note.
  return static_cast<int>(std::clamp<long>(std::lround(velocity * 127.0), 1, 127));
}
