// Shared by the tests that drive built plug-ins through the host harness:
// the two Trommex builds as a host should see them, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace plugin_test {

// What a host sees of one Trommex build.
struct TrommexBuild {
  const char* name;
  const char* path;
  int numParams;
  int slotsPerVoice;
  int chunkBytes;
  std::vector<const char*> slotNames;  // one per slot, in slot order
  int voice1Note;                      // a note that starts voice 1 with the defaults
  int unansweredNote;                  // a note no voice answers with the defaults
};

inline const TrommexBuild& perNoteBuild() {
  static const TrommexBuild build{"PerNote",
                                  TROMMEX_PATH,
                                  112,
                                  14,
                                  448,
                                  {"Pitch", "Mod Amt", "Mod Rte", "Release", "Vol", "Filter", "Cut", "Res", "Release",
                                   "Vol", "Pan", "Crush", "Vol", "Note"},
                                  36,
                                  41};
  return build;
}

inline const TrommexBuild& fixedNoteBuild() {
  static const TrommexBuild build{"FixedNote",
                                  TROMMEX_FIXED_PATH,
                                  104,
                                  13,
                                  416,
                                  {"Pitch", "Mod Amt", "Mod Rte", "Release", "Vol", "Filter", "Cut", "Res", "Release",
                                   "Vol", "Pan", "Crush", "Vol"},
                                  36,
                                  37};
  return build;
}

inline void PrintTo(const TrommexBuild& build, std::ostream* out) {
  *out << build.name;
}

inline std::string buildName(const testing::TestParamInfo<TrommexBuild>& info) {
  return info.param.name;
}

// A harness with the plug-in loaded (failing the test if it does not load).
inline std::unique_ptr<PluginHost> loadPlugin(const std::string& path) {
  auto host = std::make_unique<PluginHost>();
  const LoadStatus status = host->load(path);
  EXPECT_EQ(status, LoadStatus::loaded) << host->error();
  return host;
}

// Renders frames of stereo output in one process call.
struct StereoBlock {
  std::vector<float> left;
  std::vector<float> right;

  StereoBlock(PluginHost& host, int frames) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)) {
    host.renderStereo(left.data(), right.data(), frames);
  }

  // First frame where either channel is not exactly zero, or -1.
  int firstSound() const {
    const int inLeft = firstSoundOf(left);
    const int inRight = firstSoundOf(right);
    if (inLeft < 0 || inRight < 0) return std::max(inLeft, inRight);
    return std::min(inLeft, inRight);
  }

  static int firstSoundOf(const std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] != 0.0f) return static_cast<int>(i);
    }
    return -1;
  }
};

}  // namespace plugin_test
