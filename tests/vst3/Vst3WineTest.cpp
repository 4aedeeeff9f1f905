// The Windows x64 VST3 bundles under Wine, through the project's VST3 host,
// against the Windows VST 2.4 DLLs: the same notes (odd frames) and values,
// and for Brakkum2 each of its programs, give the same samples, bit for bit,
// and the component state is the VST 2.4 chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "PluginHost.h"
#include "Vst3Instrument.h"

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
  int programs;
};

const std::vector<Edition>& editions() {
  static const std::vector<Edition> all = {{"Trommex", {36, 39, 42, 46, 40, 45, 44}, 1},
                                           {"TrommexFixed", {36, 38, 40, 41, 43, 45, 47, 48}, 1},
                                           {"Brakkum2", {36, 38, 40, 41, 43, 45}, 4}};
  return all;
}

class Vst3UnderWine : public testing::TestWithParam<std::tuple<int, int32_t>> {};

TEST_P(Vst3UnderWine, SameSamplesAsTheVstDll) {
  const auto& [which, block] = GetParam();
  const Edition& edition = editions()[static_cast<size_t>(which)];
  constexpr int64_t kLength = 12000;
  for (int program = 0; program < edition.programs; ++program) {
    SCOPED_TRACE("program " + std::to_string(program));
    PluginHost vst;
    ASSERT_EQ(vst.load(windowsPath(PLUGIN_DIR, std::string(edition.name) + ".dll")), LoadStatus::loaded) << vst.error();
    vst.start(48000.0f, block);
    Vst3Instrument vst3;
    std::string error;
    // The bundle folder: the host finds Contents/x86_64-win/<Name>.vst3 in it.
    ASSERT_TRUE(vst3.load(windowsPath(PLUGIN_DIR, std::string("vst3/") + edition.name + ".vst3"), 48000, block, error))
        << error;
    if (edition.programs > 1) {
      vst.setProgram(program);
      ASSERT_TRUE(vst3.setProgram(program, error)) << error;
    }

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
        vst3.setParameter(0, 0.61f);
      }
      vst.sendMidi(notes);
      vst.renderStereo(expected.data() + start, expected.data() + kLength + start, frames);
      vst3.render(notes, got.data() + start, got.data() + kLength + start, frames);
    }
    bool audible = false;
    for (size_t i = 0; i < expected.size(); ++i) {
      audible = audible || expected[i] != 0.0f;
      ASSERT_EQ(std::bit_cast<uint32_t>(expected[i]), std::bit_cast<uint32_t>(got[i])) << "sample " << i;
    }
    EXPECT_TRUE(audible);
    std::vector<uint8_t> state;
    ASSERT_TRUE(vst3.getState(state, error)) << error;
    EXPECT_EQ(state, vst.getChunk(false));
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, Vst3UnderWine,
                         testing::Combine(testing::Values(0, 1, 2), testing::Values(17, 4096)));

}  // namespace
