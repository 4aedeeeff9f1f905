// Each VST3 plug-in, loaded through the project's VST3 host from its bundle,
// against its VST 2.4 build: the same notes and parameter changes give the
// same samples, bit for bit, at every block size and sample rate, in every
// Brakkum2 program; a change inside a block sounds as the VST 2.4 build
// with a block boundary there; the component's state is the VST 2.4 chunk
// and travels both ways; the descriptions come from the instruments'
// tables, with class IDs that never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

#include "Lv2Editions.h"
#include "Vst3Instrument.h"

namespace {

using lv2_test::Edition;

// Brakkum2's program-change parameter: fixed as the parameter IDs are.
constexpr vst3::ParamID Vst3ProgramParameterId = 1000;

struct Vst3Edition {
  const char* name;
  const char* bundle;
  const char* classId;  // fixed forever
};

const Vst3Edition kVst3[] = {
    {"Trommex", TROMMEX_VST3, "679005524122B5A7EF75076F1E6FEF81"},
    {"TrommexFixed", TROMMEX_FIXED_VST3, "DC3C601555F436B7C614E3F3B6FEB82D"},
    {"Brakkum2", BRAKKUM2_VST3, "66C8DF0BFB112C8FF55ED83D1096A018"},
};

const Vst3Edition& vst3Of(const Edition& edition) {
  for (const Vst3Edition& e : kVst3)
    if (std::string(e.name) == edition.name) return e;
  throw std::logic_error(std::string("no VST3 edition of ") + edition.name);
}

std::unique_ptr<Vst3Instrument> loadVst3(const Edition& edition, double rate, int32_t block) {
  auto host = std::make_unique<Vst3Instrument>();
  std::string error;
  if (!host->load(vst3Of(edition).bundle, rate, block, error)) throw std::runtime_error(error);
  return host;
}

/// The VST3 normalized value of a VST 2.4 value: a filter choice is a list
/// entry, choice c of n at c / (n - 1) (Trommex's outputs sit at 0, 0.1,
/// 0.2, 0.3, Brakkum2's at 0 and 1); other values are themselves.
float vst3Value(const Edition& edition, int index, float value) {
  if (index % edition.slotsPerVoice != edition.filterSlot) return value;
  return edition.parameters == 84 ? std::trunc(value) : static_cast<float>(std::lround(value * 10.0f)) / 3.0f;
}

lv2_test::Stereo playVst3(const Edition& edition, Vst3Instrument& host, const lv2_test::Script& script, int32_t block) {
  return lv2_test::play(
      script, block, [&](int index, float value) { host.setParameter(index, vst3Value(edition, index, value)); },
      [&](const std::vector<MidiMessage>& messages, float* left, float* right, int32_t frames) {
        host.render(messages, left, right, frames);
      });
}

std::string editionName(const testing::TestParamInfo<Edition>& info) {
  return info.param.name;
}

class Vst3AgainstVst : public testing::TestWithParam<std::tuple<Edition, int, int32_t>> {};

TEST_P(Vst3AgainstVst, SameSamplesForTheSameNotesAndChanges) {
  const auto& [edition, rate, block] = GetParam();
  const lv2_test::Script script = lv2_test::busyScript(edition);
  auto vst = lv2_test::startVst(edition, static_cast<float>(rate), block);
  auto vst3 = loadVst3(edition, rate, block);
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, block);
  const lv2_test::Stereo got = playVst3(edition, *vst3, script, block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, got), -1);
}

std::string comboName(const testing::TestParamInfo<std::tuple<Edition, int, int32_t>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "Hz_block" +
         std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Editions, Vst3AgainstVst,
                         testing::Combine(testing::ValuesIn(lv2_test::editions()), testing::Values(44100, 48000, 96000),
                                          testing::Values(1, 17, 64, 4096)),
                         comboName);

class Vst3Plugins : public testing::TestWithParam<Edition> {};

TEST_P(Vst3Plugins, AChangeInsideABlockSoundsAsABlockBoundaryThere) {
  // One VST3 block of 4096 frames with changes at frames 1000 and 2500
  // equals the VST 2.4 build given blocks of 1000, 1500 and 1596 frames
  // with the values set between them.
  const Edition& edition = GetParam();
  auto vst = lv2_test::startVst(edition, 48000.0f, 4096);
  auto vst3 = loadVst3(edition, 48000, 4096);
  const std::vector<int32_t> cuts = {0, 1000, 2500, 4096};
  const std::vector<std::pair<int, float>> values = {{0, 0.62f}, {edition.slotsPerVoice + 6, 0.25f}};
  std::vector<MidiMessage> notes;
  for (size_t i = 0; i < edition.notes.size(); ++i)
    notes.push_back({static_cast<VstInt32>(3 + 301 * i), 0x90, static_cast<uint8_t>(edition.notes[i]), 100});
  lv2_test::Stereo expected, got;
  for (auto* s : {&expected, &got}) {
    s->left.assign(4096 * 2, 0.0f);
    s->right.assign(4096 * 2, 0.0f);
  }
  for (size_t piece = 0; piece + 1 < cuts.size(); ++piece) {
    if (piece > 0) vst->setParameter(values[piece - 1].first, values[piece - 1].second);
    std::vector<MidiMessage> inPiece;
    for (const MidiMessage& n : notes)
      if (n.deltaFrames >= cuts[piece] && n.deltaFrames < cuts[piece + 1])
        inPiece.push_back({n.deltaFrames - cuts[piece], n.status, n.data1, n.data2});
    vst->sendMidi(inPiece);
    vst->renderStereo(expected.left.data() + cuts[piece], expected.right.data() + cuts[piece],
                      cuts[piece + 1] - cuts[piece]);
  }
  vst3->setParameterAt(values[0].first, values[0].second, 1000);
  vst3->setParameterAt(values[1].first, values[1].second, 2500);
  vst3->render(notes, got.left.data(), got.right.data(), 4096);
  // A second block without changes or notes: the tails go on alike.
  vst->renderStereo(expected.left.data() + 4096, expected.right.data() + 4096, 4096);
  vst3->render({}, got.left.data() + 4096, got.right.data() + 4096, 4096);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, got), -1);
  EXPECT_EQ(std::bit_cast<uint32_t>(vst3->parameter(0)), std::bit_cast<uint32_t>(0.62f));
}

TEST_P(Vst3Plugins, DescribedFromTheInstrumentsTablesWithItsFixedClassId) {
  const Edition& edition = GetParam();
  auto vst3 = loadVst3(edition, 44100, 512);
  auto vst = lv2_test::startVst(edition, 44100.0f, 512);
  EXPECT_EQ(vst3->name(), edition.name);
  EXPECT_EQ(vst3->identity(), vst3Of(edition).classId);
  ASSERT_EQ(vst3->parameterCount(), edition.parameters);
  EXPECT_EQ(vst3->parameterName(0), "Voice 1 Pitch");
  EXPECT_EQ(vst3->parameterIndex("Voice 2 Pitch"), edition.slotsPerVoice);
  EXPECT_EQ(vst3->parameterKey(5), "5");
  for (int k = 0; k < edition.parameters; ++k) {
    const vst3::ParameterInfo& info = vst3->info(k);
    EXPECT_EQ(info.id, static_cast<vst3::ParamID>(k));
    // Defaults and the values a new instance holds are the VST 2.4 build's.
    const float expected = vst3Value(edition, k, vst->getParameter(k));
    EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(info.defaultNormalizedValue)),
              std::bit_cast<uint32_t>(expected))
        << k;
    EXPECT_EQ(std::bit_cast<uint32_t>(vst3->parameter(k)), std::bit_cast<uint32_t>(expected)) << k;
  }
  // The filter choice: one step between neighbouring choices.
  const vst3::ParameterInfo& filter = vst3->info(edition.filterSlot);
  EXPECT_EQ(filter.stepCount, edition.parameters == 84 ? 1 : 3);
  EXPECT_TRUE(filter.flags & vst3::ParameterInfo::kIsList);
  vst3::String128 text{};
  ASSERT_EQ(vst3->controller()->getParamStringByValue(filter.id, edition.parameters == 84 ? 1.0 : 2.0 / 3.0, text),
            vst3::kResultOk);
  EXPECT_EQ(std::u16string(text), edition.parameters == 84 ? u"High pass" : u"Bn");
  // The bundle's moduleinfo.json names the same class.
  std::ifstream file(std::string(vst3Of(edition).bundle) + "/Contents/Resources/moduleinfo.json");
  std::stringstream json;
  json << file.rdbuf();
  EXPECT_NE(json.str().find(std::string("\"CID\": \"") + vst3Of(edition).classId + "\""), std::string::npos);
  EXPECT_NE(json.str().find("\"Sub Categories\": [\"Instrument\", \"Drum\"]"), std::string::npos);
}

// The component's state is the VST 2.4 chunk followed by the kit setup's
// record (kit_state_tests hold the record to its rules).
TEST_P(Vst3Plugins, ComponentStateIsTheVstChunkThenTheKitSetup) {
  const Edition& edition = GetParam();
  auto vst = lv2_test::startVst(edition, 44100.0f, 256);
  auto vst3 = loadVst3(edition, 44100, 256);
  std::string error;
  std::vector<uint8_t> state;
  ASSERT_TRUE(vst3->getState(state, error)) << error;
  const std::vector<uint8_t> freshChunk = vst->getChunk(false);
  ASSERT_GT(state.size(), freshChunk.size());
  EXPECT_TRUE(std::equal(freshChunk.begin(), freshChunk.end(), state.begin()));
  const std::vector<uint8_t> record(state.begin() + static_cast<long>(freshChunk.size()), state.end());

  // A chunk the VST 2.4 build saved after changes loads into a fresh VST3
  // instance: same values (the controller shows them), same sound.
  vst->setParameter(3, 0.77f);
  vst->setParameter(edition.slotsPerVoice + 1, 0.125f);
  const std::vector<uint8_t> chunk = vst->getChunk(false);
  ASSERT_TRUE(vst3->setState(chunk, error)) << error;
  EXPECT_EQ(std::bit_cast<uint32_t>(vst3->parameter(3)), std::bit_cast<uint32_t>(0.77f));
  EXPECT_EQ(vst3->controller()->getParamNormalized(edition.slotsPerVoice + 1), 0.125);
  std::vector<uint8_t> back;
  ASSERT_TRUE(vst3->getState(back, error));
  std::vector<uint8_t> chunkWithRecord = chunk;
  chunkWithRecord.insert(chunkWithRecord.end(), record.begin(), record.end());
  EXPECT_EQ(back, chunkWithRecord);
  lv2_test::Script script = lv2_test::busyScript(edition);
  script.changes.clear();
  EXPECT_EQ(lv2_test::firstDifference(lv2_test::playVst(*vst, script, 256), playVst3(edition, *vst3, script, 256)), -1);

  // Only this plug-in's state, exactly: a longer or shorter one is refused
  // and changes nothing.
  std::vector<uint8_t> longer = chunkWithRecord;
  longer.insert(longer.end(), {1, 2, 3, 4});
  EXPECT_FALSE(vst3->setState(longer, error));
  std::vector<uint8_t> shorter(chunk.begin(), chunk.end() - 1);
  EXPECT_FALSE(vst3->setState(shorter, error));
  ASSERT_TRUE(vst3->getState(back, error));
  EXPECT_EQ(back, chunkWithRecord);
}

INSTANTIATE_TEST_SUITE_P(Editions, Vst3Plugins, testing::ValuesIn(lv2_test::editions()), editionName);

// Brakkum2's programs.
class Brakkum2Programs : public testing::TestWithParam<std::tuple<int, int32_t>> {};

TEST_P(Brakkum2Programs, ProgramSoundsAsTheVstProgram) {
  const auto& [program, block] = GetParam();
  const Edition& edition = lv2_test::editions()[2];
  auto vst = lv2_test::startVst(edition, 44100.0f, block);
  vst->setProgram(program);
  auto vst3 = loadVst3(edition, 44100, block);
  std::string error;
  ASSERT_TRUE(vst3->setProgram(program, error)) << error;
  EXPECT_EQ(vst3->program(), program);
  for (int k = 0; k < edition.parameters; ++k)
    ASSERT_EQ(std::bit_cast<uint32_t>(vst3->parameter(k)),
              std::bit_cast<uint32_t>(vst3Value(edition, k, vst->getParameter(k))))
        << k;
  const lv2_test::Script script = lv2_test::busyScript(edition);
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, playVst3(edition, *vst3, script, block)), -1);
}

INSTANTIATE_TEST_SUITE_P(Programs, Brakkum2Programs,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Values(17, 4096)));

TEST(Brakkum2ProgramList, FourProgramsByNameAndAProgramChangeParameter) {
  auto vst3 = loadVst3(lv2_test::editions()[2], 44100, 512);
  ASSERT_NE(vst3->programParameter(), nullptr);
  EXPECT_EQ(vst3->programParameter()->stepCount, 3);
  EXPECT_EQ(vst3->programCount(), 4);
  void* object = nullptr;
  ASSERT_EQ(vst3->controller()->queryInterface(reinterpret_cast<const char*>(vst3::IUnitInfo::iid.bytes), &object),
            vst3::kResultOk);
  auto* units = static_cast<vst3::IUnitInfo*>(object);
  ASSERT_EQ(units->getProgramListCount(), 1);
  vst3::ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), vst3::kResultOk);
  ASSERT_EQ(list.programCount, 4);
  std::vector<std::u16string> names;
  for (int p = 0; p < 4; ++p) {
    vst3::String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, p, name), vst3::kResultOk);
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Soft", u"Deep", u"Goa", u"DEFAULT"}));
  vst3::UnitInfo unit{};
  ASSERT_EQ(units->getUnitInfo(0, unit), vst3::kResultOk);
  EXPECT_EQ(unit.programListId, list.id);
  units->release();

  // A program chosen through the controller takes effect there at once,
  // without calling the host back from inside its call.
  vst3->handler().take();
  std::string error;
  ASSERT_TRUE(vst3->setProgram(2, error));
  EXPECT_TRUE(vst3->handler().take().empty());
  auto vst = lv2_test::startVst(lv2_test::editions()[2], 44100.0f, 512);
  vst->setProgram(2);
  for (int k = 0; k < 84; ++k)
    EXPECT_EQ(vst3->controller()->getParamNormalized(static_cast<vst3::ParamID>(k)),
              static_cast<double>(vst->getParameter(k)))
        << k;
  EXPECT_EQ(vst3->controller()->getParamNormalized(Vst3ProgramParameterId), 2.0 / 3.0);

  // The next processed block reports every value of the program as an
  // output change (hosts that keep their own copy of the values, as Ardour
  // does, learn them there); the block after it reports nothing.
  std::vector<float> scratch(512);
  vst3->render({}, scratch.data(), scratch.data(), 64);
  auto& reported = vst3->outputChanges();
  ASSERT_EQ(reported.getParameterCount(), 84);
  for (int32_t q = 0; q < 84; ++q) {
    vst3::IParamValueQueue* queue = reported.getParameterData(q);
    const auto k = static_cast<int32_t>(queue->getParameterId());
    ASSERT_LT(k, 84);
    vst3::int32 offset = -1;
    vst3::ParamValue value = -1.0;
    ASSERT_EQ(queue->getPointCount(), 1) << k;
    ASSERT_EQ(queue->getPoint(0, offset, value), vst3::kResultOk);
    EXPECT_EQ(offset, 0) << k;
    EXPECT_EQ(value, static_cast<double>(vst->getParameter(k))) << k;
  }
  vst3->render({}, scratch.data(), scratch.data(), 64);
  EXPECT_EQ(vst3->outputChanges().getParameterCount(), 0);
  // Each further program change is reported again.
  ASSERT_TRUE(vst3->setProgram(1, error));
  vst3->render({}, scratch.data(), scratch.data(), 64);
  EXPECT_EQ(vst3->outputChanges().getParameterCount(), 84);
}

TEST(Brakkum2ProgramList, ProgramAndValuesSurviveSaveAndRestoreIntoAFreshInstance) {
  const Edition& edition = lv2_test::editions()[2];
  auto first = loadVst3(edition, 44100, 512);
  std::string error;
  ASSERT_TRUE(first->setProgram(2, error)) << error;
  first->setParameter(4, 0.33f);
  std::vector<float> scratch(512);
  first->render({}, scratch.data(), scratch.data(), 1);
  std::vector<uint8_t> component, controller;
  ASSERT_TRUE(first->getState(component, error)) << error;
  ASSERT_TRUE(first->getControllerState(controller, error)) << error;
  EXPECT_EQ(controller.size(), 4u);

  auto second = loadVst3(edition, 44100, 512);
  ASSERT_TRUE(second->setState(component, error)) << error;
  ASSERT_TRUE(second->setControllerState(controller, error)) << error;
  EXPECT_EQ(second->program(), 2);
  EXPECT_EQ(std::bit_cast<uint32_t>(second->parameter(4)), std::bit_cast<uint32_t>(0.33f));
  // Program 2's other values are Goa's, as in the VST 2.4 build.
  auto vst = lv2_test::startVst(edition, 44100.0f, 512);
  vst->setProgram(2);
  for (int k = 0; k < edition.parameters; ++k)
    if (k != 4) {
      EXPECT_EQ(std::bit_cast<uint32_t>(second->parameter(k)), std::bit_cast<uint32_t>(vst->getParameter(k))) << k;
    }
  EXPECT_FALSE(second->setControllerState({9, 0, 0, 0}, error));
  EXPECT_EQ(second->program(), 2);
}

}  // namespace
