// The Windows x64 CLAP libraries under Wine, through the project's CLAP host,
// against the Windows VST 2.4 DLLs: the same notes (both dialects, odd
// frames) and values give the same samples, bit for bit, and the state is
// the VST 2.4 chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "ClapInstrumentHost.h"
#include "PluginHost.h"

namespace {

// The build passes Linux folders; Wine shows the Linux root as drive Z:.
std::string windowsPath(const std::string& folder, const std::string& file) {
  std::string path = "Z:" + folder + "/" + file;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

struct Edition {
  const char* name;
  std::vector<int> notes;
  int slotsPerVoice;
};

const std::vector<Edition>& editions() {
  static const std::vector<Edition> all = {{"Trommex", {36, 39, 42, 46, 40, 45, 44}, 14},
                                           {"TrommexFixed", {36, 38, 40, 41, 43, 45, 47, 48}, 13},
                                           {"Brakkum2", {36, 38, 40, 41, 43, 45}, 14}};
  return all;
}

using Dialect = ClapInstrumentHost::Dialect;

class ClapUnderWine : public testing::TestWithParam<std::tuple<int, int32_t, Dialect>> {};

TEST_P(ClapUnderWine, SameSamplesAsTheVstDll) {
  const auto& [which, block, dialect] = GetParam();
  const Edition& edition = editions()[static_cast<size_t>(which)];
  constexpr int64_t kLength = 12000;
  PluginHost vst;
  ASSERT_EQ(vst.load(windowsPath(PLUGIN_DIR, std::string(edition.name) + ".dll")), LoadStatus::loaded) << vst.error();
  vst.start(48000.0f, block);
  ClapInstrumentHost clap;
  clap.setDialect(dialect);
  std::string error;
  ASSERT_TRUE(clap.load(windowsPath(PLUGIN_DIR, std::string("clap/") + edition.name + ".clap"), 48000, block, error))
      << error;

  std::vector<float> expected(2 * kLength), got(2 * kLength);
  for (int64_t start = 0; start < kLength; start += block) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(block, kLength - start));
    std::vector<MidiMessage> notes;
    for (size_t i = 0; i < edition.notes.size(); ++i) {
      const int64_t at = 1 + 37 * static_cast<int64_t>(i) + 3001 * static_cast<int64_t>(i % 3);
      if (at >= start && at < start + frames)
        notes.push_back({static_cast<VstInt32>(at - start), static_cast<uint8_t>(0x90 | i),
                         static_cast<uint8_t>(edition.notes[i]), static_cast<uint8_t>(20 + 13 * i)});
    }
    std::stable_sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.deltaFrames < b.deltaFrames; });
    if (start >= 4000 && start - block < 4000) {
      vst.setParameter(0, 0.61f);
      clap.setParameter(0, 0.61f);
    }
    vst.sendMidi(notes);
    vst.renderStereo(expected.data() + start, expected.data() + kLength + start, frames);
    clap.render(notes, got.data() + start, got.data() + kLength + start, frames);
  }
  bool audible = false;
  for (size_t i = 0; i < expected.size(); ++i) {
    audible = audible || expected[i] != 0.0f;
    ASSERT_EQ(std::bit_cast<uint32_t>(expected[i]), std::bit_cast<uint32_t>(got[i])) << "sample " << i;
  }
  EXPECT_TRUE(audible);
  std::vector<uint8_t> state;
  ASSERT_TRUE(clap.getState(state, error)) << error;
  EXPECT_EQ(state, vst.getChunk(false));
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapUnderWine,
                         testing::Combine(testing::Values(0, 1, 2), testing::Values(17, 4096),
                                          testing::Values(Dialect::midi, Dialect::clap)));

}  // namespace
