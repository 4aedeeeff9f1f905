// The host-facing side of Brakkum2: identity, parameters, programs, names and
// chunks, driven through the effect record as a host drives them.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Drum2Plugin.h"
#include "FactoryPrograms.h"
#include "TestHost.h"

using namespace brakkum2;

namespace {

// Compares exact bits, so +0 and -0, or a float one step from another, count as different.
uint32_t bitsOf(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Index 0 asks for the whole bank; the bytes are copied because the plug-in hands out its live
// storage, which later edits would change under a kept pointer.
std::vector<unsigned char> bankBytes(HostedDrum2& host) {
  void* data = nullptr;
  const auto size = host.dispatch(effGetChunk, 0, 0, &data);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

// Prefilled with 0x7F so the string holds only what the plug-in wrote up to its terminator.
std::string programName(HostedDrum2& host) {
  char buffer[64];
  std::memset(buffer, 0x7F, sizeof(buffer));
  host.dispatch(effGetProgramName, 0, 0, buffer);
  return buffer;
}

// SetUp runs after the host member is built, so the call log it clears also drops calls made
// during construction, and each count starts from zero.
class Drum2PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { TestHost::calls().clear(); }
  HostedDrum2 host;
};

TEST_F(Drum2PluginTest, ReportsItsIdentity) {
  const AEffect& e = *host.effect;
  EXPECT_EQ(e.magic, kEffectMagic);
  EXPECT_EQ(e.numInputs, 0);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.numPrograms, 4);
  EXPECT_EQ(e.numParams, 84);
  EXPECT_EQ(e.uniqueID, 0x4756424B);
  EXPECT_EQ(e.version, 1);
  // Synth, program chunks, replacing; the editor bit exactly when there is one.
  EXPECT_EQ(e.flags & ~effFlagsHasEditor, 0x130);
  // The flags are checked with the editor bit masked out, then that bit on its own against whether
  // the plug-in built an editor.
  EXPECT_EQ((e.flags & effFlagsHasEditor) != 0, host.plugin->getEditor() != nullptr);
  EXPECT_EQ(host.dispatch(effGetVendorVersion), 1000);
  EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);

  struct TextCase {
    VstInt32 opcode;
    const char* expected;
  };
  for (const TextCase& c :
       {TextCase{effGetEffectName, "Brakkum2"}, TextCase{effGetVendorString, "Grumvald Global Entertainment"},
        TextCase{effGetProductString, "GV's Brakkum2"}}) {
    // Prefilled with 0x7F so EXPECT_STREQ fails unless the plug-in writes the terminator too.
    char buffer[80];
    std::memset(buffer, 0x7F, sizeof(buffer));
    EXPECT_EQ(host.dispatch(c.opcode, 0, 0, buffer), 1) << c.expected;
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST_F(Drum2PluginTest, CanDoAnswersOnlyItsThreeAbilities) {
  struct Case {
    const char* text;
    VstIntPtr expected;
  };
  for (const Case& c :
       {Case{"receiveVstEvents", 1}, Case{"receiveVstMidiEvent", 1}, Case{"receiveVstTimeInfo", 1},
        Case{"sendVstEvents", -1}, Case{"receiveVstEvents ", -1}, Case{"", -1}, Case{"ReceiveVstEvents", -1}}) {
    // Copied into a std::string because dispatch takes a writable pointer.
    std::string text = c.text;
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, text.data()), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(Drum2PluginTest, EveryParameterHasTheSameTexts) {
  struct Case {
    VstInt32 opcode;
    const char* expected;
  };
  // 0, 7 and 83 cover the first parameter, a filter mode and the last.
  for (VstInt32 index : {0, 7, 83}) {
    for (const Case& c :
         {Case{effGetParamName, "LVL1"}, Case{effGetParamDisplay, "Some"}, Case{effGetParamLabel, "cm"}}) {
      char buffer[16];
      std::memset(buffer, 0x7F, sizeof(buffer));
      host.dispatch(c.opcode, index, 0, buffer);
      EXPECT_STREQ(buffer, c.expected) << "parameter " << index;
    }
  }
}

TEST_F(Drum2PluginTest, OnlyTheFilterModesAreNotAutomatable) {
  // Runs from -2 to 89, so negative and past-the-end indices are checked too; those answer 1 like
  // the others. Filter modes sit at 14 * voice + 7, which gives 7, 21, 35, 49, 63 and 77.
  for (VstInt32 index = -2; index < 90; ++index) {
    const bool filterMode = index >= 0 && index < 84 && index % 14 == 7;
    EXPECT_EQ(host.dispatch(effCanBeAutomated, index), filterMode ? 0 : 1) << "parameter " << index;
  }
}

TEST_F(Drum2PluginTest, StartsOnTheFirstOfTheFactoryPrograms) {
  EXPECT_EQ(host.dispatch(effGetProgram), 0);
  EXPECT_EQ(programName(host), "Soft");
  const char* names[4] = {"Soft", "Deep", "Goa", "DEFAULT"};
  for (VstInt32 p = 0; p < 4; ++p) {
    char buffer[40];
    std::memset(buffer, 0x7F, sizeof(buffer));
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, p, 0, buffer), 1);
    EXPECT_STREQ(buffer, names[p]);
  }

  // Parameter values are program 0's stored bits, not rounded neighbours.
  const float pan = host.effect->getParameter(host.effect, 12);
  // The stored value is the float nearest 0.49999988, one step below 0.5, so a getter that rounded
  // would fail here.
  EXPECT_EQ(bitsOf(pan), bitsOf(std::strtof("0.49999988", nullptr)));
  EXPECT_NE(pan, 0.5f);
  // Indices 7 and 21 are the filter modes of voices 0 and 1 and hold 0; index 35, voice 2's mode,
  // holds 1. This matches the taps checked below: low-pass for v < 2, high-pass from voice 2 on.
  EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 7)), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 21)), bitsOf(0.0f));
  EXPECT_EQ(host.effect->getParameter(host.effect, 35), 1.0f);
  for (VstInt32 k = 0; k < 84; ++k)
    EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, k)), bitsOf(kFactoryPrograms[0].values[k])) << k;

  // The engine reads program 0 in place, with its filter modes applied.
  EXPECT_EQ(host.plugin->getEngine().getParameters(), host.plugin->getBank().values(0));
  for (int v = 0; v < 6; ++v)
    EXPECT_EQ(host.plugin->getEngine().voice(v).getFilterTap(), v < 2 ? Drum2Voice::kLowPass : Drum2Voice::kHighPass);
}

TEST_F(Drum2PluginTest, ProgramChangeRepointsTheEngine) {
  host.dispatch(effSetProgram, 0, 2);
  EXPECT_EQ(host.dispatch(effGetProgram), 2);
  EXPECT_EQ(programName(host), "Goa");
  EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 0)), bitsOf(kFactoryPrograms[2].values[0]));
  EXPECT_EQ(host.plugin->getEngine().getParameters(), host.plugin->getBank().values(2));
  // Voice 5's fourteen parameters start at 5 * 14 = 70 within the current program's values.
  EXPECT_EQ(host.plugin->getEngine().voice(5).getParameters(), host.plugin->getBank().values(2) + 70);
  // Program 2 gives voice 1 high-pass where program 0 had low-pass.
  EXPECT_EQ(host.plugin->getEngine().voice(1).getFilterTap(), Drum2Voice::kHighPass);

  host.dispatch(effSetProgram, 0, 3);
  // kCrush and kResonance are offsets within a voice's 14 parameters, so 14 * v + offset reaches
  // the same parameter in each voice.
  for (int v = 0; v < 6; ++v) EXPECT_EQ(host.effect->getParameter(host.effect, 14 * v + kCrush), 1.0f);
  host.dispatch(effSetProgram, 0, 1);
  for (int v = 0; v < 6; ++v) EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 14 * v + kResonance)), 0u);

  // Numbers outside 0..3 change nothing.
  for (VstIntPtr outside : {VstIntPtr{4}, VstIntPtr{-1}, VstIntPtr{1000}}) {
    host.dispatch(effSetProgram, 0, outside);
    EXPECT_EQ(host.dispatch(effGetProgram), 1);
  }
  // The rejected numbers also left the engine on program 1's values.
  EXPECT_EQ(host.plugin->getEngine().getParameters(), host.plugin->getBank().values(1));
}

TEST_F(Drum2PluginTest, EditsStayWithTheirProgram) {
  host.effect->setParameter(host.effect, 3, 0.25f);
  host.dispatch(effSetProgram, 0, 1);
  EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 3)), bitsOf(kFactoryPrograms[1].values[3]));
  host.dispatch(effSetProgram, 0, 0);
  // An edit is stored in the program that was current when it was made, so returning to program 0
  // brings the 0.25 back.
  EXPECT_EQ(host.effect->getParameter(host.effect, 3), 0.25f);
}

TEST_F(Drum2PluginTest, SetParameterStoresAndReselectsTheFilterAtOnce) {
  Drum2Voice& voice0 = host.plugin->getEngine().voice(0);
  host.effect->setParameter(host.effect, 7, 1.0f);
  EXPECT_EQ(host.effect->getParameter(host.effect, 7), 1.0f);
  EXPECT_EQ(voice0.getFilterTap(), Drum2Voice::kHighPass);
  host.effect->setParameter(host.effect, 7, 0.99f);
  // 0.99 still selects low-pass, so high-pass here needs a value above 0.99.
  EXPECT_EQ(voice0.getFilterTap(), Drum2Voice::kLowPass);
  // Values beyond 0 to 1 are held at the range's ends.
  host.effect->setParameter(host.effect, 12, 1.5f);
  EXPECT_EQ(host.effect->getParameter(host.effect, 12), 1.0f);
  // The host is told nothing by setParameter; setParameterAutomated tells it.
  EXPECT_EQ(TestHost::count(audioMasterAutomate), 0);
  host.plugin->setParameterAutomated(13, 0.5f);
  EXPECT_EQ(TestHost::count(audioMasterAutomate), 1);
  EXPECT_EQ(host.effect->getParameter(host.effect, 13), 0.5f);
}

TEST_F(Drum2PluginTest, SetParameterWithTheStoredValueDoesNothing) {
  // Put 1 into voice 0's filter mode behind the plug-in's back (the bank
  // chunk is live), so the engine still taps low-pass. Setting the stored
  // value again must not reach the engine.
  auto* bank = static_cast<ProgramRecord*>(nullptr);
  // The bank chunk is a pointer to the live records, so this write changes the stored value
  // without the plug-in updating its filters.
  host.dispatch(effGetChunk, 0, 0, &bank);
  bank[0].values[7] = 1.0f;
  Drum2Voice& voice0 = host.plugin->getEngine().voice(0);
  ASSERT_EQ(voice0.getFilterTap(), Drum2Voice::kLowPass);

  host.effect->setParameter(host.effect, 7, 1.0f);
  EXPECT_EQ(voice0.getFilterTap(), Drum2Voice::kLowPass);
  // -0 compares equal to the stored +0 and is not stored either.
  host.effect->setParameter(host.effect, 21, -0.0f);
  EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 21)), 0u);
  // No host callback of any kind was made by these unchanged sets.
  EXPECT_TRUE(TestHost::calls().empty());

  // A different value does reach it.
  host.effect->setParameter(host.effect, 7, 0.0f);
  host.effect->setParameter(host.effect, 7, 1.0f);
  EXPECT_EQ(voice0.getFilterTap(), Drum2Voice::kHighPass);
}

TEST_F(Drum2PluginTest, IndicesOutsideTheirRangeTouchNothing) {
  const auto before = bankBytes(host);
  // INT_MIN and INT_MAX check that the range test has no sign or overflow gap.
  for (VstInt32 index : {-1, 84, 85, 1000, INT_MIN, INT_MAX}) {
    host.effect->setParameter(host.effect, index, 0.75f);
    EXPECT_EQ(host.effect->getParameter(host.effect, index), 0.0f) << index;
  }
  EXPECT_EQ(bankBytes(host), before);
  for (VstInt32 program : {-1, 4, INT_MIN, INT_MAX}) {
    char buffer[40];
    std::memset(buffer, 0x7F, sizeof(buffer));
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, program, 0, buffer), 0) << program;
    // A refused index leaves the buffer untouched, its first byte still 0x7F.
    EXPECT_EQ(buffer[0], 0x7F);
    EXPECT_FALSE(host.plugin->getProgramNameIndexed(0, program, buffer));
  }
}

TEST_F(Drum2PluginTest, ProgramNamesAreTwentyFourByteFields) {
  host.dispatch(effSetProgram, 0, 1);
  const float param14Before = host.effect->getParameter(host.effect, 0);
  std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";  // 30 characters
  host.dispatch(effSetProgramName, 0, 0, longName.data());

  const ProgramRecord& record = host.plugin->getBank().record(1);
  // All 24 bytes of the field hold the first 24 characters, with no room left for a terminator.
  EXPECT_EQ(std::memcmp(record.name, longName.data(), 24), 0);  // no terminator inside the field
  char buffer[40];
  std::memset(buffer, 0x7F, sizeof(buffer));
  host.dispatch(effGetProgramName, 0, 0, buffer);
  EXPECT_EQ(std::string(buffer), longName.substr(0, 24));
  // The reader adds the terminator at buffer[24] and writes no further, so 25 bytes are written in
  // all.
  EXPECT_EQ(buffer[25], 0x7F);
  // Renaming leaves the program's values as they were.
  EXPECT_EQ(bitsOf(host.effect->getParameter(host.effect, 0)), bitsOf(param14Before));
  char indexed[40];
  host.dispatch(effGetProgramNameIndexed, 1, 0, indexed);
  EXPECT_EQ(std::string(indexed), longName.substr(0, 24));

  // A shorter name zero-fills the rest of the field.
  std::string shortName = "Kit";
  host.dispatch(effSetProgramName, 0, 0, shortName.data());
  EXPECT_EQ(programName(host), "Kit");
  for (int i = 3; i < 24; ++i) EXPECT_EQ(record.name[i], 0) << i;

  // The other programs keep their names, and a name is read for any index
  // whatever the current program is.
  char other[40];
  host.dispatch(effGetProgramNameIndexed, 3, 0, other);
  EXPECT_STREQ(other, "DEFAULT");
}

TEST_F(Drum2PluginTest, RenamingDefaultClearsItsFillBytes) {
  auto bank = bankBytes(host);
  // Each record is a 24-byte name plus 84 floats (336 bytes), 360 in all, so program 3's name
  // starts at 3 * 360 = 1080.
  const size_t field = 3 * 360;
  // Byte 10 lies past DEFAULT's seven letters and terminator; the factory data holds 0xCD there,
  // not zero.
  EXPECT_EQ(bank[field + 10], 0xCD);
  host.dispatch(effSetProgram, 0, 3);
  std::string name = "Mine";
  host.dispatch(effSetProgramName, 0, 0, name.data());
  bank = bankBytes(host);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bank[field])), "Mine");
  for (size_t i = 4; i < 24; ++i) EXPECT_EQ(bank[field + i], 0) << i;
}

TEST_F(Drum2PluginTest, ChunksAreTheLiveBank) {
  host.dispatch(effSetProgram, 0, 2);
  void* preset = nullptr;
  // Index 1 asks for the current program's 336 value bytes only, handed out as a pointer into the
  // bank.
  EXPECT_EQ(host.dispatch(effGetChunk, 1, 0, &preset), 336);
  EXPECT_EQ(preset, host.plugin->getBank().values(2));
  EXPECT_EQ(std::memcmp(preset, kFactoryPrograms[2].values, 336), 0);

  void* bank = nullptr;
  // The bank chunk is all four records, 4 * 360 = 1440 bytes, starting at record 0's name.
  EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, &bank), 1440);
  EXPECT_EQ(bank, host.plugin->getBank().getRecords());
  EXPECT_STREQ(static_cast<const char*>(bank), "Soft");  // program 0's name comes first

  // A later edit shows in the handed-out block.
  host.effect->setParameter(host.effect, 5, 0.125f);
  // The pointer handed out earlier sees the edit with no new effGetChunk call.
  EXPECT_EQ(static_cast<const float*>(preset)[5], 0.125f);
}

// What a chunk of each size does. A chunk whose size fits neither form is
// refused; a 1440-byte chunk is always a whole bank.
struct ChunkCase {
  VstInt32 byteSize;
  bool isPreset;
  enum Outcome { kBank, kPreset, kRejected } outcome;
};

// Lets gtest print a case readably in failure messages; outcomes is indexed in the enum's order.
void PrintTo(const ChunkCase& c, std::ostream* os) {
  const char* outcomes[] = {"bank", "preset", "rejected"};
  *os << c.byteSize << " bytes, isPreset " << c.isPreset << ": " << outcomes[c.outcome];
}

class Drum2ChunkTest : public Drum2PluginTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(Drum2ChunkTest, LoadsOrRejects) {
  const ChunkCase c = GetParam();
  // Program 1 is made current so that a preset load and the bank's current program can both be
  // told apart from program 0.
  host.dispatch(effSetProgram, 0, 1);
  const auto factory = bankBytes(host);

  // The incoming data: a bank whose every program is renamed, whose values
  // are all distinct, and whose filter modes are all 1 (high-pass).
  std::vector<ProgramRecord> incoming(4);
  for (int p = 0; p < 4; ++p) {
    std::memset(incoming[static_cast<size_t>(p)].name, 0, 24);
    std::snprintf(incoming[static_cast<size_t>(p)].name, 24, "Loaded %d", p);
    for (int k = 0; k < 84; ++k)
      incoming[static_cast<size_t>(p)].values[k] = k % 14 == 7 ? 1.0f : 0.0001f * static_cast<float>(1000 * p + k);
  }
  // A preset is the bare values.
  const void* data = c.byteSize == 336 ? static_cast<const void*>(incoming[3].values) : incoming.data();
  // 2000 bytes leave room for the 1441-byte case; bytes past the copied data stay zero.
  std::vector<unsigned char> buffer(2000);
  std::memcpy(buffer.data(), data, c.byteSize == 336 ? 336 : 1440);

  const auto result = host.dispatch(effSetChunk, c.isPreset ? 1 : 0, c.byteSize, buffer.data());
  const auto after = bankBytes(host);
  Drum2Engine& engine = host.plugin->getEngine();

  switch (c.outcome) {
    case ChunkCase::kBank:
      EXPECT_EQ(result, c.byteSize);
      EXPECT_EQ(std::memcmp(after.data(), incoming.data(), 1440), 0);
      // A bank load keeps program 1 current and shows the loaded name for it.
      EXPECT_EQ(programName(host), "Loaded 1");
      EXPECT_EQ(engine.getParameters(), host.plugin->getBank().values(1));
      break;
    case ChunkCase::kPreset:
      EXPECT_EQ(result, c.byteSize);
      // The current program's values, name left alone; other programs untouched.
      EXPECT_EQ(std::memcmp(host.plugin->getBank().values(1), incoming[3].values, 336), 0);
      EXPECT_EQ(programName(host), "Deep");
      // Bytes 0 to 359 are program 0 and bytes 720 to 1439 are programs 2 and 3; only program 1's
      // values may change.
      EXPECT_EQ(std::memcmp(after.data(), factory.data(), 360), 0);
      EXPECT_EQ(std::memcmp(after.data() + 720, factory.data() + 720, 720), 0);
      break;
    case ChunkCase::kRejected:
      EXPECT_EQ(result, 0);
      EXPECT_EQ(after, factory);
      break;
  }
  const bool loaded = c.outcome != ChunkCase::kRejected;
  EXPECT_EQ(TestHost::count(audioMasterUpdateDisplay), loaded ? 0 : 1);
  // Filters follow the loaded modes at once (program 1 has voices 0, 1 on low-pass).
  EXPECT_EQ(engine.voice(0).getFilterTap(), loaded ? Drum2Voice::kHighPass : Drum2Voice::kLowPass);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Drum2ChunkTest,
    ::testing::Values(ChunkCase{1440, false, ChunkCase::kBank}, ChunkCase{1440, true, ChunkCase::kBank},
                      ChunkCase{336, true, ChunkCase::kPreset}, ChunkCase{336, false, ChunkCase::kRejected},
                      ChunkCase{0, true, ChunkCase::kRejected}, ChunkCase{335, true, ChunkCase::kRejected},
                      ChunkCase{360, false, ChunkCase::kRejected}, ChunkCase{1439, false, ChunkCase::kRejected},
                      ChunkCase{1441, true, ChunkCase::kRejected}, ChunkCase{-1440, false, ChunkCase::kRejected}));

TEST_F(Drum2PluginTest, TheHostMayHandBackTheLiveChunk) {
  host.dispatch(effSetProgram, 0, 2);
  void* bank = nullptr;
  const auto size = host.dispatch(effGetChunk, 0, 0, &bank);
  const auto before = bankBytes(host);
  // The data handed back is the plug-in's own storage, so source and destination are the same
  // bytes; the bank must still come out byte-identical.
  EXPECT_EQ(host.dispatch(effSetChunk, 0, size, bank), 1440);
  EXPECT_EQ(bankBytes(host), before);
  void* preset = nullptr;
  const auto presetSize = host.dispatch(effGetChunk, 1, 0, &preset);
  EXPECT_EQ(host.dispatch(effSetChunk, 1, presetSize, preset), 336);
  EXPECT_EQ(bankBytes(host), before);
}

TEST(Drum2Instances, EveryInstanceStartsFromTheFactoryTable) {
  HostedDrum2 first;
  first.effect->setParameter(first.effect, 0, 0.9f);
  std::string name = "Changed";
  first.dispatch(effSetProgramName, 0, 0, name.data());
  first.dispatch(effSetProgram, 0, 3);

  HostedDrum2 second;
  void* bank = nullptr;
  ASSERT_EQ(second.dispatch(effGetChunk, 0, 0, &bank), 1440);
  // The edits made to the first instance do not reach the second, which starts from the factory
  // table.
  EXPECT_EQ(std::memcmp(bank, kFactoryPrograms, 1440), 0);
  EXPECT_EQ(second.dispatch(effGetProgram), 0);
  // Each instance holds its own records, not a shared table.
  EXPECT_NE(first.plugin->getBank().getRecords(), second.plugin->getBank().getRecords());
}

TEST(Drum2Instances, SampleRateReachesTheEngine) {
  HostedDrum2 host;
  EXPECT_EQ(host.plugin->getEngine().sampleRate, 44100.0);
  // The new rate travels in the float argument of the dispatch call.
  host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  EXPECT_EQ(host.plugin->getEngine().sampleRate, 48000.0);
  EXPECT_EQ(host.plugin->getSampleRate(), 48000.0f);
  host.play({{36, 127, 0}});
  const float pitch = kFactoryPrograms[0].values[0];
  // The step is pitch² × 1000 / rate × 2π, squared in float then carried on in double: a pitch of
  // 0.5 would give 0.25 × 1000 / 48000 × 2π ≈ 0.0327.
  EXPECT_EQ(host.plugin->getEngine().voice(0).getPitchStep(),
            static_cast<float>(static_cast<double>(pitch * pitch) * 1000.0 / 48000.0 * 6.283185307179586));
}

}  // namespace
