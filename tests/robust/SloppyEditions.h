// The three plug-ins as the careless-host tests of the VST3 and CLAP
// editions take them, natively and under Wine: where each edition's file
// lies and the few facts the cases need. PLUGIN_DIR is the target's dist
// folder, holding vst3/ and clap/.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "InstrumentHost.h"

namespace sloppy {

struct Edition {
  const char* name;
  int parameters;
  int slotsPerVoice;
  int filterSlot;
  int firstNote;  // a note its first voice answers with the defaults
  int programs;
};

inline const std::vector<Edition>& editions() {
  static const std::vector<Edition> all = {
      {"Trommex", 112, 14, 5, 36, 1}, {"TrommexFixed", 104, 13, 5, 36, 1}, {"Brakkum2", 84, 14, 7, 36, 4}};
  return all;
}

/// The edition's VST3 bundle or CLAP file; under Wine the Linux folder as
/// drive Z: shows it.
inline std::string pluginPath(const Edition& edition, bool vst3) {
  std::string path = std::string(PLUGIN_DIR) + (vst3 ? "/vst3/" : "/clap/") + edition.name + (vst3 ? ".vst3" : ".clap");
#ifdef _WIN32
  path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

inline std::string editionName(const Edition& edition) {
  return edition.name;
}

/// How a test's parameter is printed: its name (not the record's bytes,
/// padding included).
inline void PrintTo(const Edition& edition, std::ostream* out) {
  *out << edition.name;
}

/// Only this plug-in's state of exactly its size loads into `host` (of
/// `edition`): the other plug-ins' states, one byte more or less, a NaN, an
/// empty one are refused and change nothing. `load` opens an edition in the
/// same format.
inline void expectOnlyItsOwnStateLoads(const Edition& edition, InstrumentHost& host,
                                       const std::function<std::unique_ptr<InstrumentHost>(const Edition&)>& load) {
  std::vector<uint8_t> before;
  std::string error;
  ASSERT_TRUE(host.getState(before, error)) << error;
  std::vector<std::vector<uint8_t>> states;
  for (const Edition& other : editions()) {
    if (std::string(other.name) == edition.name) continue;
    std::vector<uint8_t> state;
    ASSERT_TRUE(load(other)->getState(state, error)) << error;
    states.push_back(state);
  }
  std::vector<uint8_t> longer = before, shorter = before, damaged = before;
  longer.push_back(0);
  shorter.pop_back();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&damaged[damaged.size() - 4], &nan, 4);
  states.insert(states.end(), {longer, shorter, damaged, {}});
  for (const std::vector<uint8_t>& state : states) {
    EXPECT_FALSE(host.setState(state, error)) << state.size() << " bytes";
    std::vector<uint8_t> after;
    ASSERT_TRUE(host.getState(after, error));
    EXPECT_EQ(after, before) << state.size() << " bytes";
  }
}

}  // namespace sloppy
