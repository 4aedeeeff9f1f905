// Each LV2 plug-in, loaded through lilv from its bundle, against its VST 2.4
// build: the same notes and parameter changes give the same samples, bit for
// bit, at every block size and sample rate; the port defaults are the VST
// defaults and Brakkum2's presets are its programs, value for value.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <tuple>

#include "Lv2Editions.h"

namespace {

using lv2_test::Edition;

std::unique_ptr<Lv2Instrument> loadLv2(const std::string& plugin, double rate, int32_t block, bool announce = true) {
  auto lv2 = std::make_unique<Lv2Instrument>();
  lv2->setAnnounceBlockLength(announce);
  std::string error;
  EXPECT_TRUE(lv2->load(plugin, rate, block, error)) << error;
  return lv2;
}

class Lv2AgainstVst : public testing::TestWithParam<std::tuple<Edition, int, int32_t>> {};

TEST_P(Lv2AgainstVst, SameSamplesForTheSameNotesAndChanges) {
  const auto& [edition, rate, block] = GetParam();
  const lv2_test::Script script = lv2_test::busyScript(edition);
  auto vst = lv2_test::startVst(edition, static_cast<float>(rate), block);
  auto lv2 = loadLv2(edition.bundle, rate, block);
  ASSERT_TRUE(lv2->isLoaded());
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, block);
  const lv2_test::Stereo got = lv2_test::playLv2(*lv2, script, block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, got), -1);
}

std::string comboName(const testing::TestParamInfo<std::tuple<Edition, int, int32_t>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "Hz_block" +
         std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Editions, Lv2AgainstVst,
                         testing::Combine(testing::ValuesIn(lv2_test::editions()), testing::Values(44100, 48000, 96000),
                                          testing::Values(1, 17, 64, 4096)),
                         comboName);

class Lv2Edition : public testing::TestWithParam<Edition> {};

std::string editionName(const testing::TestParamInfo<Edition>& info) {
  return info.param.name;
}

// The control ports after the parameters': the kit setup's (the channel,
// a choke group a voice, a note a voice where the notes are fixed).
int setupControls(const Edition& edition) {
  const int voices = edition.parameters / edition.slotsPerVoice;
  const bool fixedNotes = edition.parameters != 112;
  return 1 + voices + (fixedNotes ? voices : 0);
}

TEST_P(Lv2Edition, FoundByBundleAndByUriWithItsPortsInParameterOrder) {
  const Edition& edition = GetParam();
  auto byBundle = loadLv2(edition.bundle, 44100, 512);
  ASSERT_TRUE(byBundle->isLoaded());
  EXPECT_EQ(byBundle->uri(), edition.uri);
  EXPECT_EQ(byBundle->controlCount(), edition.parameters + setupControls(edition));
  EXPECT_EQ(byBundle->controlSymbol(0), "v1_pitch");
  EXPECT_EQ(byBundle->controlIndex("v2_pitch"), edition.slotsPerVoice);
  EXPECT_EQ(byBundle->controlSymbol(edition.parameters), "midi_channel");
  EXPECT_EQ(byBundle->audioOutputCount(), 2);
  // By URI through LV2_PATH, which the test points at the built bundles.
#if LV2_TEST_NO_LV2_PATH
  GTEST_SKIP() << "lilv finds nothing on LV2_PATH here (see tests/lv2/CMakeLists.txt)";
#endif
  auto byUri = loadLv2(edition.uri, 44100, 512);
  ASSERT_TRUE(byUri->isLoaded());
  EXPECT_EQ(byUri->uri(), edition.uri);
  EXPECT_EQ(byUri->controlCount(), edition.parameters + setupControls(edition));
}

TEST_P(Lv2Edition, PortDefaultsAreTheVstDefaultsBitForBit) {
  const Edition& edition = GetParam();
  auto vst = lv2_test::startVst(edition, 44100.0f, 512);
  auto lv2 = loadLv2(edition.bundle, 44100, 512);
  ASSERT_EQ(lv2->controlCount(), edition.parameters + setupControls(edition));
  for (int k = 0; k < edition.parameters; ++k)
    EXPECT_EQ(std::bit_cast<uint32_t>(lv2->control(k)), std::bit_cast<uint32_t>(vst->getParameter(k)))
        << lv2->controlSymbol(k);
}

TEST_P(Lv2Edition, WithoutTheOptionsFeatureLongBlocksMatchToo) {
  // A host that tells no block length gets the fallback room (8192 frames)
  // reserved; Trommex renders any longer block whole as well (voice by
  // voice), Brakkum2 up to its send buffers' length.
  const Edition& edition = GetParam();
  const lv2_test::Script script = lv2_test::busyScript(edition);
  const int32_t block = edition.parameters == 84 ? 8192 : 10000;
  auto vst = lv2_test::startVst(edition, 48000.0f, block);
  auto lv2 = loadLv2(edition.bundle, 48000, block, false);
  EXPECT_EQ(lv2_test::firstDifference(lv2_test::playVst(*vst, script, block), lv2_test::playLv2(*lv2, script, block)),
            -1);
}

INSTANTIATE_TEST_SUITE_P(Editions, Lv2Edition, testing::ValuesIn(lv2_test::editions()), editionName);

// Brakkum2's factory presets against its programs.
class Brakkum2Presets : public testing::TestWithParam<std::tuple<int, int32_t>> {};

TEST_P(Brakkum2Presets, PresetSoundsAsTheProgram) {
  const auto& [program, block] = GetParam();
  static const char* const kSlugs[] = {"soft", "deep", "goa", "default"};
  const Edition& edition = lv2_test::editions()[2];
  const std::string preset = std::string(edition.uri) + "/presets/" + kSlugs[program];

  auto vst = lv2_test::startVst(edition, 44100.0f, block);
  vst->setProgram(program);
  auto lv2 = loadLv2(edition.bundle, 44100, block);
  std::string error;
  ASSERT_TRUE(lv2->applyPreset(preset, error)) << error;
  for (int k = 0; k < edition.parameters; ++k)
    ASSERT_EQ(std::bit_cast<uint32_t>(lv2->control(k)), std::bit_cast<uint32_t>(vst->getParameter(k)))
        << preset << " " << lv2->controlSymbol(k);

  lv2_test::Script script = lv2_test::busyScript(edition);
  script.changes.clear();
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, lv2_test::playLv2(*lv2, script, block)), -1);
}

INSTANTIATE_TEST_SUITE_P(Programs, Brakkum2Presets,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Values(64, 4096)));

TEST(Brakkum2PresetList, FourFactoryPresetsByLabel) {
  auto lv2 = loadLv2(lv2_test::editions()[2].bundle, 44100, 512);
  std::vector<std::string> labels;
  for (const auto& [uri, label] : lv2->presets()) labels.push_back(label);
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"DEFAULT", "Deep", "Goa", "Soft"}));
}

TEST(Lv2Presets, APresetOfAnotherPluginIsRefused) {
  auto lv2 = loadLv2(lv2_test::editions()[0].bundle, 44100, 512);
  std::string error;
  EXPECT_FALSE(lv2->applyPreset("https://grumvald.example/plugins/brakkum2/presets/goa", error));
  EXPECT_NE(error.find("no preset of"), std::string::npos) << error;
}

}  // namespace
