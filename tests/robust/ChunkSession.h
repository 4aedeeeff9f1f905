// A fixed editing session (every parameter of every program set, programs
// renamed) that the native and the Windows tests both play on a plug-in
// loaded through the host harness. Its bank chunk is kept as a fixture, so
// each target's chunk is held to the same bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace robust {

// Where each plug-in keeps its filter choice and the values that select one.
struct SessionLayout {
  int slotsPerVoice;
  int filterSlot;
  std::vector<float> filterChoices;
};

inline SessionLayout sessionLayout(const AEffect& effect) {
  if (effect.numPrograms > 1) return {14, 7, {0.0f, 1.0f}};  // Brakkum2
  return {effect.numParams == 104 ? 13 : 14, 5, {0.0f, 0.1f, 0.2f, 0.3f}};
}

// The value the session gives parameter k of program p: spread over 0..1,
// the filter slots on real choices, the same float on every target.
inline float sessionValue(const SessionLayout& layout, int program, int k) {
  const int spread = (k * 7919 + program * 104729 + 13) % 1000;
  if (k % layout.slotsPerVoice == layout.filterSlot)
    return layout.filterChoices[static_cast<size_t>(spread) % layout.filterChoices.size()];
  return static_cast<float>(spread) / 1000.0f;
}

// Names of various lengths; the last fills all 24 characters.
inline std::string sessionProgramName(int program) {
  static const char* const kNames[] = {"Kit A", "Second kit", "", "Twenty-four characters!!"};
  return kNames[program % 4];
}

// Plays the session; the plug-in is left on its last program.
inline void playSession(PluginHost& host) {
  const AEffect& effect = *host.effect();
  const SessionLayout layout = sessionLayout(effect);
  for (int p = 0; p < effect.numPrograms; ++p) {
    host.setProgram(p);
    host.setProgramName(sessionProgramName(p));
    for (int k = 0; k < effect.numParams; ++k) host.setParameter(k, sessionValue(layout, p, k));
  }
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace robust
