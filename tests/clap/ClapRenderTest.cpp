// Each CLAP plug-in through the project's CLAP host against its VST 2.4
// build: the same notes (in the MIDI and in the CLAP note dialect) and the
// same changes give the same samples, bit for bit, at every block size and
// rate; Brakkum2's programs through its program parameter; values changed
// inside a block take effect at their frame.
#include <gtest/gtest.h>

#include <tuple>

#include "ClapEditions.h"

namespace {

using clap_test::Edition;
using Dialect = ClapInstrumentHost::Dialect;

class ClapAgainstVst : public testing::TestWithParam<std::tuple<Edition, int, int32_t, Dialect>> {};

TEST_P(ClapAgainstVst, SameSamplesForTheSameNotesAndChanges) {
  const auto& [edition, rate, block, dialect] = GetParam();
  const lv2_test::Script script = lv2_test::busyScript(edition);
  auto vst = lv2_test::startVst(edition, static_cast<float>(rate), block);
  auto clap = clap_test::loadClap(edition, rate, block, dialect);
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, clap_test::playClap(edition, *clap, script, block)), -1);
  EXPECT_TRUE(clap->threadFaults().empty());
}

std::string comboName(const testing::TestParamInfo<std::tuple<Edition, int, int32_t, Dialect>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "Hz_block" +
         std::to_string(std::get<2>(info.param)) + (std::get<3>(info.param) == Dialect::midi ? "_midi" : "_clap");
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapAgainstVst,
                         testing::Combine(testing::ValuesIn(lv2_test::editions()), testing::Values(44100, 48000, 96000),
                                          testing::Values(1, 17, 64, 4096),
                                          testing::Values(Dialect::midi, Dialect::clap)),
                         comboName);

// Brakkum2's programs: chosen through the program parameter, the values
// and the sound are those of the VST 2.4 build's program.
class Brakkum2Programs : public testing::TestWithParam<std::tuple<int, int32_t>> {};

TEST_P(Brakkum2Programs, ProgramParameterSoundsAsTheProgram) {
  const auto& [program, block] = GetParam();
  const Edition& edition = lv2_test::editions()[2];
  auto vst = lv2_test::startVst(edition, 44100.0f, block);
  vst->setProgram(program);
  auto clap = clap_test::loadClap(edition, 44100, block);
  ASSERT_EQ(clap->programCount(), 4);
  std::string error;
  ASSERT_TRUE(clap->setProgram(program, error)) << error;
  EXPECT_EQ(clap->program(), program);
  for (int k = 0; k < edition.parameters; ++k)
    ASSERT_EQ(clap_test::clapValue(edition, k, vst->getParameter(k)), clap->parameter(k)) << k;
  // The host is told every value changed.
  EXPECT_EQ(clap->rescans(), program == 0 ? 0 : 1);

  lv2_test::Script script = lv2_test::busyScript(edition);
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, clap_test::playClap(edition, *clap, script, block)), -1);
  EXPECT_TRUE(clap->threadFaults().empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, Brakkum2Programs,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Values(64, 4096)));

// A value event inside a block: the block renders in two pieces there, as
// a VST 2.4 host rendering the same two pieces with the value set between.
class ClapValueInsideBlock : public testing::TestWithParam<Edition> {};

TEST_P(ClapValueInsideBlock, TakesEffectAtItsFrame) {
  const Edition& edition = GetParam();
  constexpr int32_t kBlock = 4096;
  constexpr int32_t kAt = 1001;
  auto vst = lv2_test::startVst(edition, 48000.0f, kBlock);
  auto clap = clap_test::loadClap(edition, 48000, kBlock);
  // Notes before and after the change, the pitch of every voice changed.
  std::vector<MidiMessage> notes;
  for (size_t i = 0; i < edition.notes.size(); ++i) {
    notes.push_back({static_cast<VstInt32>(3 + 61 * i), 0x90, static_cast<uint8_t>(edition.notes[i]), 100});
    notes.push_back({static_cast<VstInt32>(kAt + 5 + 97 * i), 0x90, static_cast<uint8_t>(edition.notes[i]), 90});
  }
  lv2_test::Stereo expected, got;
  for (auto* s : {&expected, &got}) {
    s->left.assign(kBlock, 0.0f);
    s->right.assign(kBlock, 0.0f);
  }
  std::vector<MidiMessage> before, after;
  for (const MidiMessage& m : notes) {
    if (m.deltaFrames < kAt)
      before.push_back(m);
    else
      after.push_back({m.deltaFrames - kAt, m.status, m.data1, m.data2});
  }
  std::sort(after.begin(), after.end(), [](auto& a, auto& b) { return a.deltaFrames < b.deltaFrames; });
  std::sort(before.begin(), before.end(), [](auto& a, auto& b) { return a.deltaFrames < b.deltaFrames; });
  vst->sendMidi(before);
  vst->renderStereo(expected.left.data(), expected.right.data(), kAt);
  for (int v = 0; v < static_cast<int>(edition.notes.size()); ++v) vst->setParameter(v * edition.slotsPerVoice, 0.77f);
  vst->sendMidi(after);
  vst->renderStereo(expected.left.data() + kAt, expected.right.data() + kAt, kBlock - kAt);

  for (int v = 0; v < static_cast<int>(edition.notes.size()); ++v)
    clap->setParameterAt(v * edition.slotsPerVoice, 0.77, kAt);
  std::sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.deltaFrames < b.deltaFrames; });
  clap->render(notes, got.left.data(), got.right.data(), kBlock);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, got), -1);
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapValueInsideBlock, testing::ValuesIn(lv2_test::editions()),
                         [](const testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

}  // namespace
