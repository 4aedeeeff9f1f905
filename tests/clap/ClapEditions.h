// The CLAP edition beside the VST 2.4 builds: each edition's .clap file,
// the same scripts of notes and changes the LV2 tests play (tests/lv2), and
// a way to play them through the project's CLAP host.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ClapInstrumentHost.h"
#include "Lv2Editions.h"

namespace clap_test {

using lv2_test::Edition;

/// The .clap file of an edition (same order as lv2_test::editions()).
inline std::string clapPath(const Edition& edition) {
  return std::string(CLAP_DIST) + "/" + edition.name + ".clap";
}

inline std::string clapId(const Edition& edition) {
  const std::string name = edition.name;
  if (name == "Trommex") return "example.grumvald.trommex";
  if (name == "TrommexFixed") return "example.grumvald.trommex-fixed";
  return "example.grumvald.brakkum2";
}

/// The CLAP value of a VST 2.4 value: a filter choice is its number (the
/// Trommex outputs sit at 0, 0.1, 0.2, 0.3; Brakkum2's at 0 and 1).
inline double clapValue(const Edition& edition, int index, float value) {
  if (index % edition.slotsPerVoice != edition.filterSlot) return value;
  return edition.parameters == 84 ? std::trunc(value) : std::lround(value * 10.0f);
}

inline std::unique_ptr<ClapInstrumentHost> loadClap(
    const Edition& edition, double rate, int32_t block,
    ClapInstrumentHost::Dialect dialect = ClapInstrumentHost::Dialect::midi, bool extensions = true) {
  auto host = std::make_unique<ClapInstrumentHost>();
  host->setDialect(dialect);
  host->setOfferExtensions(extensions);
  std::string error;
  EXPECT_TRUE(host->load(clapPath(edition), rate, block, error)) << error;
  return host;
}

inline lv2_test::Stereo playClap(const Edition& edition, ClapInstrumentHost& host, const lv2_test::Script& script,
                                 int32_t block) {
  return lv2_test::play(
      script, block, [&](int index, float value) { host.setParameterAt(index, clapValue(edition, index, value), 0); },
      [&](const std::vector<MidiMessage>& messages, float* left, float* right, int32_t frames) {
        host.render(messages, left, right, frames);
      });
}

}  // namespace clap_test
