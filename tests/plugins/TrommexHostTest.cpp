// What a host sees of Trommex, both builds, through the loaded library:
// identity, parameter names, labels, displays, automation flags, chunks,
// the program name, dispatcher answers and canDo.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PluginTestSupport.h"

namespace plugin_test {
namespace {

// Each test gets a freshly loaded and opened instance at 44100 Hz with 512-frame blocks;
// loadPlugin already flags a failed load, and the ASSERT stops the test before effect() is used.
class TrommexHostTest : public testing::TestWithParam<TrommexBuild> {
 protected:
  void SetUp() override {
    host = loadPlugin(GetParam().path);
    ASSERT_TRUE(host->isOpen());
    host->open();
    host->setSampleRate(44100.0f);
    host->setBlockSize(512);
  }

  // Reads every index from 0 to numParams - 1 in order, giving a snapshot to compare before and
  // after calls that must change nothing.
  std::vector<float> allParameters() {
    std::vector<float> values;
    for (int i = 0; i < GetParam().numParams; ++i) values.push_back(host->getParameter(i));
    return values;
  }

  std::unique_ptr<PluginHost> host;
};

TEST_P(TrommexHostTest, RecordShowsAnInstrumentWithTwoOutputsAndAnEditor) {
  const AEffect& effect = *host->effect();
  EXPECT_EQ(effect.magic, 0x56737450);
  EXPECT_EQ(effect.numInputs, 0);
  EXPECT_EQ(effect.numOutputs, 2);
  EXPECT_EQ(effect.numPrograms, 1);
  // In both builds this is slotsPerVoice times eight voices: 14 × 8 = 112 and 13 × 8 = 104.
  EXPECT_EQ(effect.numParams, GetParam().numParams);
  // IsSynth, ProgramChunks, CanReplacing, HasEditor (an X11 window on Linux).
  EXPECT_EQ(effect.flags, 0x131);
  EXPECT_EQ(effect.uniqueID, 0x0053696E);
  EXPECT_EQ(effect.version, 1);
  EXPECT_NE(effect.processReplacing, nullptr);
}

TEST_P(TrommexHostTest, IdentityTextsAndNumbers) {
  EXPECT_EQ(host->effectName(), "BRAKKUM");
  EXPECT_EQ(host->productString(), "BRAKKUM");
  EXPECT_EQ(host->vendorString(), "Grumvald Global Entertainment");
  EXPECT_EQ(host->vendorVersion(), 1000);
  EXPECT_EQ(host->dispatch(effIdentify), 0x4E764566);
  EXPECT_EQ(host->dispatch(effGetVstVersion), 2400);
  EXPECT_EQ(host->dispatch(effGetPlugCategory), 2);
}

TEST_P(TrommexHostTest, EveryParameterIsNamedAfterItsSlotAndLabelledYnk) {
  const TrommexBuild& build = GetParam();
  for (int index = 0; index < build.numParams; ++index) {
    SCOPED_TRACE("parameter " + std::to_string(index));
    // Names repeat per voice, so index modulo slotsPerVoice picks the slot: index 27 gives 27 % 14
    // = 13, "Note", in the per-note build and 27 % 13 = 1, "Mod Amt", in the fixed-note one.
    EXPECT_EQ(host->parameterName(index), build.slotNames[static_cast<size_t>(index % build.slotsPerVoice)]);
    EXPECT_EQ(host->parameterLabel(index), "Ynk");
  }
}

struct NameCase {
  const TrommexBuild* build;
  int index;
  const char* name;
};

// A plain test, since each case pairs a build with an index; every case loads a fresh plug-in
// without the fixture's open and rate setup.
TEST(TrommexParameterNames, SlotNamesDifferBetweenTheBuilds) {
  // The same index lands on different slots: 13 is the per-note build's last slot of voice 1 but
  // the fixed-note build's first slot of voice 2, and 111 and 103 are the last parameters of each
  // build.
  const NameCase cases[] = {
      {&perNoteBuild(), 13, "Note"},    {&fixedNoteBuild(), 13, "Pitch"},   {&perNoteBuild(), 111, "Note"},
      {&fixedNoteBuild(), 103, "Vol"},  {&perNoteBuild(), 14, "Pitch"},     {&fixedNoteBuild(), 12, "Vol"},
      {&perNoteBuild(), 22, "Release"}, {&fixedNoteBuild(), 21, "Release"},
  };
  for (const NameCase& c : cases) {
    auto host = loadPlugin(c.build->path);
    EXPECT_EQ(host->parameterName(c.index), c.name) << c.build->name << " parameter " << c.index;
  }
}

TEST_P(TrommexHostTest, DisplayShowsTheValueTimesHundredTruncated) {
  struct DisplayCase {
    float value;
    const char* shown;
  };
  // The shown text is cut, not rounded: 0.999 gives 99.9, shown as 99, and 0.016 gives 1.6, shown
  // as 1.
  const DisplayCase cases[] = {
      {0.0f, "0"},
      {0.5f, "50"},
      {1.0f, "100"},
      {0.999f, "99"},
      {0.016f, "1"},
      // Beyond 0 to 1: held at the range's ends.
      {0.009f, "0"},
      {-0.25f, "0"},
      {-0.009f, "0"},
      {3.0f, "100"},
      {12.345f, "100"},
  };
  const int index = GetParam().slotsPerVoice + 6;  // voice 2's Cut
  for (const DisplayCase& c : cases) {
    host->setParameter(index, c.value);
    EXPECT_EQ(host->parameterDisplay(index), c.shown) << "value " << c.value;
  }
}

TEST_P(TrommexHostTest, OnlyTheFilterChoiceIsNotAutomatable) {
  const TrommexBuild& build = GetParam();
  std::vector<int> notAutomatable;
  for (int index = 0; index < build.numParams; ++index) {
    if (!host->canBeAutomated(index)) notAutomatable.push_back(index);
  }
  std::vector<int> filters;
  // Slot 5 is Filter in both slot lists, so the expected indices are 5, 19, … 103 for the per-note
  // build and 5, 18, … 96 for the fixed-note one, in the ascending order the scan above collects
  // them.
  for (int voice = 0; voice < 8; ++voice) filters.push_back(voice * build.slotsPerVoice + 5);
  EXPECT_EQ(notAutomatable, filters);
}

TEST_P(TrommexHostTest, ParametersAreStoredWithinTheRangeAndOutOfRangeIndicesChangeNothing) {
  const std::vector<float> before = allParameters();
  // numParams and -1 lie just outside the valid range on either side; writing them must leave the
  // snapshot unchanged, and reading index numParams must give 0.
  host->setParameter(GetParam().numParams, 0.75f);
  host->setParameter(-1, 0.75f);
  EXPECT_EQ(allParameters(), before);
  EXPECT_EQ(host->getParameter(GetParam().numParams), 0.0f);

  // Values in range exactly as given; beyond it, held at its ends.
  for (auto [value, stored] : {std::pair{0.123456f, 0.123456f}, std::pair{-2.5f, 0.0f}, std::pair{7.0f, 1.0f}}) {
    // EXPECT_EQ on floats compares exactly, so an in-range value must come back bit for bit, not
    // merely close.
    host->setParameter(3, value);
    EXPECT_EQ(host->getParameter(3), stored);
  }
}

TEST_P(TrommexHostTest, ChunkIsTheRawParameterStoreInBothForms) {
  const TrommexBuild& build = GetParam();
  // A non-default value makes sure the chunk carries current values and not only the defaults.
  host->setParameter(1, 0.3125f);
  for (bool preset : {false, true}) {
    const std::vector<uint8_t> chunk = host->getChunk(preset);
    // Four bytes per parameter, 112 × 4 = 448 and 104 × 4 = 416, in both the bank and the preset
    // form.
    ASSERT_EQ(chunk.size(), static_cast<size_t>(build.chunkBytes)) << (preset ? "preset" : "bank");
    for (int index = 0; index < build.numParams; ++index) {
      float stored;
      // Parameter i is read as a native float from byte offset 4 × i; memcpy avoids an unaligned
      // or aliased pointer read.
      std::memcpy(&stored, chunk.data() + 4 * index, sizeof(stored));
      EXPECT_EQ(stored, host->getParameter(index)) << "parameter " << index;
    }
  }
}

TEST_P(TrommexHostTest, ChunkOfAnyOtherSizeIsRejectedAndChangesNothing) {
  const TrommexBuild& build = GetParam();
  const std::vector<float> before = allParameters();
  // One byte short, one byte over, a single float, empty, and the other build's chunk size; each
  // is tried in both forms and must answer 0.
  for (int size : {build.chunkBytes - 1, build.chunkBytes + 1, 4, 0, build.chunkBytes == 448 ? 416 : 448}) {
    for (bool preset : {false, true}) {
      const std::vector<uint8_t> wrong(static_cast<size_t>(size), 0x3F);
      EXPECT_EQ(host->setChunk(wrong, preset), 0) << size << " bytes";
    }
  }
  EXPECT_EQ(allParameters(), before);
}

TEST_P(TrommexHostTest, ChunkRoundTripsIntoAFreshInstance) {
  const TrommexBuild& build = GetParam();
  for (int index = 0; index < build.numParams; ++index) {
    // Values step by 1/128 from -0.25, so index 0 asks for -0.25 and is stored as 0, index 32
    // gives 0, and index 111 gives 0.6171875; the low ones also pass through the clamping before
    // the chunk is taken.
    host->setParameter(index, static_cast<float>(index) * 0.0078125f - 0.25f);
  }
  const std::vector<float> saved = allParameters();
  const std::vector<uint8_t> chunk = host->getChunk(false);

  auto other = loadPlugin(build.path);
  // The bank chunk is loaded as a preset, and the answer must be the full byte count taken.
  EXPECT_EQ(other->setChunk(chunk, true), build.chunkBytes);
  for (int index = 0; index < build.numParams; ++index) {
    EXPECT_EQ(other->getParameter(index), saved[static_cast<size_t>(index)]) << "parameter " << index;
  }
  // The copy must hand back the identical bytes when asked for its own chunk.
  EXPECT_EQ(other->getChunk(false), chunk);
}

TEST_P(TrommexHostTest, SingleProgramKeepsAtMost24CharactersOfItsName) {
  EXPECT_EQ(host->programName(), "Default");
  host->setProgramName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // The 30-character name keeps its first 24 characters, A through X.
  EXPECT_EQ(host->programName(), "ABCDEFGHIJKLMNOPQRSTUVWX");
  host->setProgramName("Short");
  EXPECT_EQ(host->programName(), "Short");

  // With a single program, every value sent, in range or not, leaves the current program at 0.
  for (VstInt32 program : {1, -1, 0, 5}) {
    host->setProgram(program);
    EXPECT_EQ(host->program(), 0) << "after effSetProgram " << program;
  }
}

TEST_P(TrommexHostTest, UnlistedOpcodesAnswerZero) {
  // Negative and large opcodes are included; each is sent with index 1, value 1, a zeroed 256-byte
  // buffer and option 1.0, and must answer 0.
  const VstInt32 opcodes[] = {9,  16, 17, 18, 20, 21, 28, 30, 31,   32, 36,  37,
                              43, 46, 53, 54, 55, 57, 80, 81, 1000, -1, -100};
  for (VstInt32 opcode : opcodes) {
    char buffer[256] = {};
    EXPECT_EQ(host->dispatch(opcode, 1, 1, buffer, 1.0f), 0) << "opcode " << opcode;
  }
}

TEST_P(TrommexHostTest, CanDoAnswersOnlyTheThreeReceiveTexts) {
  struct CanDoCase {
    const char* text;
    VstIntPtr answer;
  };
  // Matching is exact: a change of case, a missing or extra trailing letter and the empty string
  // all give -1, and only the three receive texts give 1.
  const CanDoCase cases[] = {
      {"receiveVstEvents", 1},
      {"receiveVstMidiEvent", 1},
      {"receiveVstTimeInfo", 1},
      {"receiveVstMidiEventX", -1},
      {"receiveVstEvent", -1},
      {"ReceiveVstEvents", -1},
      {"sendVstEvents", -1},
      {"sendVstMidiEvent", -1},
      {"offline", -1},
      {"bypass", -1},
      {"", -1},
  };
  for (const CanDoCase& c : cases) EXPECT_EQ(host->canDo(c.text), c.answer) << '"' << c.text << '"';
}

TEST_P(TrommexHostTest, CloseAnswersOne) {
  // After close the host must report itself no longer open.
  EXPECT_EQ(host->close(), 1);
  EXPECT_FALSE(host->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Builds, TrommexHostTest, testing::Values(perNoteBuild(), fixedNoteBuild()), buildName);

}  // namespace
}  // namespace plugin_test
