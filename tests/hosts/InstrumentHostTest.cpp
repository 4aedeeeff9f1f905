// The tools' instrument hosts: each adapter renders exactly as the host it
// wraps when driven directly (same notes, same changes at block starts, bit
// for bit), splits long renders into its block length without a trace,
// answers values by index, key and name, programs and state as the plug-in
// has them, and says clearly what went wrong. The factory picks each host
// by what the path names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "InstrumentHostFactory.h"
#include "Lv2Editions.h"
#include "Lv2InstrumentHost.h"
#include "Vst2InstrumentHost.h"

namespace {

using lv2_test::Edition;
using lv2_test::Script;
using lv2_test::Stereo;

// Three ways to reach an edition. vst2Bridged uses the 32-bit Windows build and is only tested
// where that file exists.
enum class Format { vst2, lv2, vst2Bridged };

// These names appear in test names and printed cases; "?" covers a value outside the enum.
const char* formatName(Format format) {
  switch (format) {
    case Format::vst2:
      return "Vst2";
    case Format::lv2:
      return "Lv2";
    case Format::vst2Bridged:
      return "Vst2Dll32";
  }
  return "?";
}

// The 32-bit Windows build of an edition (run in the PE loader).
std::string dllOf(const Edition& edition) {
  return std::string(WINDOWS_X86_DIR) + "/" + edition.name + ".dll";
}

// The path the factory is given: the VST 2.4 library, the LV2 bundle, or the DLL.
std::string pathOf(const Edition& edition, Format format) {
  switch (format) {
    case Format::vst2:
      return edition.vstPath;
    case Format::lv2:
      return edition.bundle;
    case Format::vst2Bridged:
      return dllOf(edition);
  }
  return {};
}

// The direct render through the host the adapter wraps.
Stereo playDirect(const Edition& edition, Format format, const Script& script, int rate, int32_t block) {
  // LV2 is compared with a plain Lv2Instrument. Both VST formats are compared with PluginHost on
  // the same file, so the bridged case is checked against PluginHost running the DLL.
  if (format == Format::lv2) {
    Lv2Instrument lv2;
    std::string error;
    EXPECT_TRUE(lv2.load(edition.bundle, rate, block, error)) << error;
    return lv2_test::playLv2(lv2, script, block);
  }
  PluginHost host;
  EXPECT_EQ(host.load(pathOf(edition, format)), LoadStatus::loaded) << host.error();
  // The direct host is started with the adapter's rate and block length, so only the host in
  // between differs.
  host.start(static_cast<float>(rate), block);
  return lv2_test::playVst(host, script, block);
}

// The adapter is driven by the same script player as the direct render, so any difference in
// output comes from the adapter.
Stereo playAdapter(InstrumentHost& host, const Script& script, int32_t block) {
  return lv2_test::play(
      script, block, [&](int index, float value) { host.setParameter(index, value); },
      [&](const std::vector<MidiMessage>& messages, float* left, float* right, int32_t frames) {
        host.render(messages, left, right, frames);
      });
}

// A failed open is recorded as a test failure with the factory's message; callers still check the
// returned pointer.
std::unique_ptr<InstrumentHost> openAdapter(const Edition& edition, Format format, int rate, int32_t block) {
  std::string error;
  auto host = InstrumentHostFactory::open(pathOf(edition, format), rate, block, error);
  EXPECT_TRUE(host) << error;
  return host;
}

// Bridged cases are skipped, not failed, when the DLL has not been built.
bool skipBridged(Format format, const Edition& edition) {
  return format == Format::vst2Bridged && !std::filesystem::exists(dllOf(edition));
}

// --- Renders ----------------------------------------------------------------

struct RenderCase {
  // An index into lv2_test::editions().
  size_t edition;
  Format format;
  int rate;
  int32_t block;
};

void PrintTo(const RenderCase& c, std::ostream* out) {
  *out << lv2_test::editions()[c.edition].name << " " << formatName(c.format) << " " << c.rate << " Hz, block "
       << c.block;
}

class AdapterRender : public testing::TestWithParam<RenderCase> {};

// The same script through the direct host and through the adapter must give identical samples. The
// direct render must be audible, so two silent renders cannot pass.
TEST_P(AdapterRender, EqualsTheDirectRenderBitForBit) {
  const RenderCase& c = GetParam();
  const Edition& edition = lv2_test::editions()[c.edition];
  if (skipBridged(c.format, edition))
    GTEST_SKIP() << dllOf(edition) << " is not built (make windows-x86 builds it before make test)";
  const Script script = lv2_test::busyScript(edition);
  const Stereo expected = playDirect(edition, c.format, script, c.rate, c.block);
  auto adapter = openAdapter(edition, c.format, c.rate, c.block);
  ASSERT_TRUE(adapter);
  const Stereo got = playAdapter(*adapter, script, c.block);
  ASSERT_TRUE(lv2_test::audible(expected));
  EXPECT_EQ(lv2_test::firstDifference(expected, got), -1);
}

class AdapterSplitRender : public testing::TestWithParam<RenderCase> {};

TEST_P(AdapterSplitRender, RendersLongerThanItsBlockInPiecesOfItsBlock) {
  // Renders of 16 blocks at a time (changes moved onto their starts) equal
  // the direct render block by block.
  const RenderCase& c = GetParam();
  const Edition& edition = lv2_test::editions()[c.edition];
  Script script = lv2_test::busyScript(edition);
  // span is 16 blocks. Each change frame is rounded up to a multiple of it: with block 17 the span
  // is 272, and frame 300 becomes (300 + 271) / 272 * 272 = 544. So every change lands where one
  // adapter render begins.
  const int64_t span = 16 * static_cast<int64_t>(c.block);
  for (lv2_test::ScriptChange& change : script.changes) change.frame = (change.frame + span - 1) / span * span;
  // The direct host still plays one block at a time, while the adapter gets 16 blocks per render
  // and must split them into its own block length.
  const Stereo expected = playDirect(edition, c.format, script, c.rate, c.block);
  auto adapter = openAdapter(edition, c.format, c.rate, c.block);
  ASSERT_TRUE(adapter);
  EXPECT_EQ(lv2_test::firstDifference(expected, playAdapter(*adapter, script, static_cast<int32_t>(span))), -1);
}

std::string renderCaseName(const testing::TestParamInfo<RenderCase>& info) {
  return std::string(lv2_test::editions()[info.param.edition].name) + "_" + formatName(info.param.format) + "_" +
         std::to_string(info.param.rate) + "Hz_block" + std::to_string(info.param.block);
}

// For each edition: VST 2.4 with an odd block of 17 and a large one of 4096, and LV2 at 64 and at
// a single frame.
std::vector<RenderCase> renderCases() {
  std::vector<RenderCase> cases;
  for (size_t e = 0; e < lv2_test::editions().size(); ++e) {
    cases.push_back({e, Format::vst2, 44100, 17});
    cases.push_back({e, Format::vst2, 96000, 4096});
    cases.push_back({e, Format::lv2, 48000, 64});
    cases.push_back({e, Format::lv2, 44100, 1});
  }
  // The PE loader is slow: one plug-in, one block length.
  cases.push_back({2, Format::vst2Bridged, 44100, 64});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Editions, AdapterRender, testing::ValuesIn(renderCases()), renderCaseName);

// The native builds at the shorter block lengths.
std::vector<RenderCase> splitCases() {
  std::vector<RenderCase> cases;
  // Bridged cases are dropped, and so are blocks above 1024, which removes the 96 kHz case with
  // 4096-frame blocks.
  for (const RenderCase& c : renderCases())
    if (c.format != Format::vst2Bridged && c.block <= 1024) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Editions, AdapterSplitRender, testing::ValuesIn(splitCases()), renderCaseName);

// --- Values, programs, state ------------------------------------------------

struct EditionFormat {
  size_t edition;
  Format format;
};

void PrintTo(const EditionFormat& c, std::ostream* out) {
  *out << lv2_test::editions()[c.edition].name << " " << formatName(c.format);
}

class Adapter : public testing::TestWithParam<EditionFormat> {
 protected:
  const Edition& edition() const { return lv2_test::editions()[GetParam().edition]; }
  Format format() const { return GetParam().format; }
};

// A VST 2.4 adapter must agree with PluginHost on the names and use the index as the key. An LV2
// adapter uses the URI, the port symbols and the port names. For both, every key maps back to its
// index and an unknown key gives -1.
TEST_P(Adapter, DescribesThePluginAndFindsValuesByIndexKeyAndName) {
  auto host = openAdapter(edition(), format(), 44100, 512);
  ASSERT_TRUE(host);
  ASSERT_EQ(host->parameterCount(), edition().parameters);
  if (format() == Format::lv2) {
    EXPECT_STREQ(host->format(), "LV2");
    EXPECT_EQ(host->identity(), edition().uri);
    EXPECT_EQ(host->name(), edition().name);
    // Keys are the port symbols, names the ports' names.
    EXPECT_EQ(host->parameterKey(0), "v1_pitch");
    EXPECT_EQ(host->parameterName(0), "Voice 1 Pitch");
    // Voice 2's first parameter comes right after voice 1's slots, at index slotsPerVoice, and is
    // found both by symbol and by name.
    EXPECT_EQ(host->parameterIndex("v2_pitch"), edition().slotsPerVoice);
    EXPECT_EQ(host->parameterIndex("Voice 2 Pitch"), edition().slotsPerVoice);
  } else {
    PluginHost direct;
    ASSERT_EQ(direct.load(pathOf(edition(), format())), LoadStatus::loaded);
    char id[16];
    // The identity is 0x and eight uppercase hex digits, e.g. an ID of 255 prints as 0x000000FF.
    std::snprintf(id, sizeof(id), "0x%08X", static_cast<uint32_t>(direct.effect()->uniqueID));
    EXPECT_STREQ(host->format(), "VST 2.4");
    EXPECT_EQ(host->identity(), id);
    EXPECT_EQ(host->name(), direct.effectName());
    for (int32_t k = 0; k < host->parameterCount(); ++k) EXPECT_EQ(host->parameterName(k), direct.parameterName(k));
    // A VST 2.4 key is the decimal index, e.g. parameter 13 has the key "13".
    EXPECT_EQ(host->parameterKey(13), "13");
  }
  for (int32_t k = 0; k < host->parameterCount(); ++k) EXPECT_EQ(host->parameterIndex(host->parameterKey(k)), k);
  EXPECT_EQ(host->parameterIndex("no such parameter"), -1);

  // 0.625 is exact in binary, so the value read back can be compared with ==.
  host->setParameter(0, 0.625f);
  EXPECT_EQ(host->parameter(0), 0.625f);
  // Out of range: nothing set, nothing read, no key.
  host->setParameter(host->parameterCount(), 1.0f);
  host->setParameter(-1, 1.0f);
  EXPECT_EQ(host->parameter(host->parameterCount()), 0.0f);
  EXPECT_EQ(host->parameter(-1), 0.0f);
  EXPECT_EQ(host->parameterKey(host->parameterCount()), "");
}

// The LV2 adapter reports one program and refuses setProgram. The VST 2.4 adapter reports
// numPrograms and refuses an index outside 0 to count - 1 with a message naming it.
TEST_P(Adapter, ProgramsAsThePluginHasThem) {
  auto host = openAdapter(edition(), format(), 44100, 512);
  ASSERT_TRUE(host);
  std::string error;
  if (format() == Format::lv2) {
    EXPECT_EQ(host->programCount(), 1);
    EXPECT_FALSE(host->setProgram(0, error));
    EXPECT_NE(error.find("no programs"), std::string::npos) << error;
    return;
  }
  PluginHost direct;
  ASSERT_EQ(direct.load(pathOf(edition(), format())), LoadStatus::loaded);
  // A plug-in that reports 0 programs still counts as having one, so the expected count is max(1,
  // numPrograms).
  const int32_t count = std::max<int32_t>(1, direct.effect()->numPrograms);
  EXPECT_EQ(host->programCount(), count);
  EXPECT_FALSE(host->setProgram(count, error));
  EXPECT_NE(error.find("program " + std::to_string(count) + " does not exist"), std::string::npos) << error;
  EXPECT_FALSE(host->setProgram(-1, error));
  if (count < 2) return;
  // Brakkum2: each program sounds as the direct host's.
  for (int32_t program = 0; program < count; ++program) {
    ASSERT_TRUE(host->setProgram(program, error)) << error;
    EXPECT_EQ(host->program(), program);
  }
  const Script script = lv2_test::busyScript(edition());
  // A fresh adapter at block 256 and the direct host both switch to program 1 before the same
  // script; the two renders must then match bit for bit.
  auto fresh = openAdapter(edition(), format(), 44100, 256);
  ASSERT_TRUE(fresh->setProgram(1, error)) << error;
  direct.start(44100.0f, 256);
  direct.setProgram(1);
  EXPECT_EQ(lv2_test::firstDifference(lv2_test::playVst(direct, script, 256), playAdapter(*fresh, script, 256)), -1);
}

// For VST 2.4 the state is exactly the bank chunk the plug-in hands out. An LV2 adapter has no
// chunk and refuses both directions.
TEST_P(Adapter, StateOutAndInIsThePluginsChunk) {
  auto first = openAdapter(edition(), format(), 44100, 512);
  ASSERT_TRUE(first);
  std::vector<uint8_t> state;
  std::string error;
  if (format() == Format::lv2) {
    EXPECT_FALSE(first->getState(state, error));
    EXPECT_NE(error.find("no chunk"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(first->setState({1, 2, 3}, error));
    EXPECT_NE(error.find("chunk2lv2"), std::string::npos) << error;
    return;
  }
  first->setParameter(3, 0.25f);
  first->setParameter(edition().slotsPerVoice, 0.75f);
  ASSERT_TRUE(first->getState(state, error)) << error;
  // The bytes are the bank chunk the direct host reads.
  PluginHost direct;
  ASSERT_EQ(direct.load(pathOf(edition(), format())), LoadStatus::loaded);
  direct.start(44100.0f, 512);
  direct.setParameter(3, 0.25f);
  direct.setParameter(edition().slotsPerVoice, 0.75f);
  // getChunk(false) is the bank chunk, and the adapter's state must equal it byte for byte.
  EXPECT_EQ(state, direct.getChunk(false));

  auto second = openAdapter(edition(), format(), 44100, 512);
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->setState(state, error)) << error;
  EXPECT_EQ(second->parameter(3), 0.25f);
  EXPECT_EQ(second->parameter(edition().slotsPerVoice), 0.75f);
  std::vector<uint8_t> again;
  ASSERT_TRUE(second->getState(again, error)) << error;
  // Saving the restored state gives the same bytes again.
  EXPECT_EQ(again, state);

  // Bytes that are no chunk of this plug-in are refused, and say so.
  error.clear();
  EXPECT_FALSE(second->setState({1, 2, 3}, error));
  EXPECT_NE(error.find("refused the state (3 bytes"), std::string::npos) << error;
  EXPECT_FALSE(second->setState({}, error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  // After both refusals the earlier value is still in place, so a refused state leaves the plug-in
  // as it was.
  EXPECT_EQ(second->parameter(3), 0.25f);
}

// Every edition in VST 2.4 and LV2; the bridged build is left to the render cases.
std::vector<EditionFormat> editionFormats() {
  std::vector<EditionFormat> cases;
  for (size_t e = 0; e < lv2_test::editions().size(); ++e) {
    cases.push_back({e, Format::vst2});
    cases.push_back({e, Format::lv2});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Editions, Adapter, testing::ValuesIn(editionFormats()),
                         [](const testing::TestParamInfo<EditionFormat>& info) {
                           return std::string(lv2_test::editions()[info.param.edition].name) + "_" +
                                  formatName(info.param.format);
                         });

// A bank saved by editions()[2] is offered to editions()[0], which must refuse it, and the message
// must say so.
TEST(Adapter, AStateOfAnotherPluginIsRefused) {
  auto trommex = openAdapter(lv2_test::editions()[0], Format::vst2, 44100, 512);
  auto brakkum2 = openAdapter(lv2_test::editions()[2], Format::vst2, 44100, 512);
  std::vector<uint8_t> bank;
  std::string error;
  ASSERT_TRUE(brakkum2->getState(bank, error)) << error;
  EXPECT_FALSE(trommex->setState(bank, error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

// --- Choosing a host, and errors ----------------------------------------------

class Scratch : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("instrument_hosts_" + std::to_string(::getpid()) + "_" +
                                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Writes the text to a file in the folder and returns its path, for cases that need a file with
  // given content.
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  }
  std::filesystem::path folder;
};

// The factory picks by path. A library file is VST 2.4. A bundle folder is LV2, with or without a
// trailing slash. A URI is looked up as an LV2 plug-in through LV2_PATH.
TEST_F(Scratch, EachPathNamesItsFormat) {
  struct Case {
    std::string path;
    const char* format;
  };
  const std::vector<Case> cases = {
      {TROMMEX_VST, "VST 2.4"},
      {BRAKKUM2_LV2, "LV2"},
      {std::string(BRAKKUM2_LV2) + "/", "LV2"},
      // By URI through LV2_PATH, which the test points at the built bundles.
      {"https://grumvald.example/plugins/trommex-fixed", "LV2"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto host = InstrumentHostFactory::open(c.path, 48000, 256, error);
    ASSERT_TRUE(host) << c.path << ": " << error;
    EXPECT_STREQ(host->format(), c.format) << c.path;
  }
}

// Each error must contain both the path and the reason, e.g. a file that is not a library, an LV2
// bundle without manifest.ttl, or a CLAP file too short to read.
TEST_F(Scratch, WhatCannotBeLoadedIsNamedWithTheReason) {
  std::filesystem::create_directories(folder / "Empty.lv2");
  std::filesystem::create_directories(folder / "Kit.vst3");
  struct Case {
    std::string path;
    std::vector<std::string> said;  // each part of the message
  };
  const std::vector<Case> cases = {
      {(folder / "Missing.so").string(), {"Missing.so", "no such file"}},
      {file("Text.so", "not a library\n"), {"Text.so", "cannot load library"}},
      {(folder / "Empty.lv2").string(), {"Empty.lv2", "no manifest.ttl"}},
      {"urn:grumvald:nothing", {"urn:grumvald:nothing", "no such LV2 plug-in"}},
      {(folder / "Kit.vst3").string(), {"Kit.vst3", "x86_64-linux"}},
      {(folder / "Missing.clap").string(), {"Missing.clap", "no such CLAP plug-in"}},
      {file("Kit.clap", "x"), {"Kit.clap", "too short"}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(InstrumentHostFactory::open(c.path, 44100, 512, error)) << c.path;
    for (const std::string& part : c.said) EXPECT_NE(error.find(part), std::string::npos) << c.path << ": " << error;
  }
}

// Block length 0 is refused before anything loads, so the same host can still load afterwards. A
// second load is refused, and the first plug-in keeps playing.
TEST(AdapterLoad, ASecondLoadAndAnEmptyBlockAreRefused) {
  for (Format format : {Format::vst2, Format::lv2}) {
    const Edition& edition = lv2_test::editions()[1];
    std::string error;
    std::unique_ptr<InstrumentHost> host;
    if (format == Format::vst2)
      host = std::make_unique<Vst2InstrumentHost>();
    else
      host = std::make_unique<Lv2InstrumentHost>();
    EXPECT_FALSE(host->load(pathOf(edition, format), 44100, 0, error));
    EXPECT_NE(error.find("block length of 0"), std::string::npos) << error;
    ASSERT_TRUE(host->load(pathOf(edition, format), 44100, 64, error)) << error;
    EXPECT_FALSE(host->load(pathOf(edition, format), 44100, 64, error));
    EXPECT_NE(error.find("already"), std::string::npos) << error;
    // The first plug-in still plays.
    std::vector<float> left(64), right(64);
    // A note-on (status 0x90, velocity 100) at frame 3 must give sound: fewer than 64 of the left
    // channel's samples may be zero.
    host->render({{3, 0x90, static_cast<uint8_t>(edition.notes[0]), 100}}, left.data(), right.data(), 64);
    EXPECT_NE(std::count(left.begin(), left.end(), 0.0f), 64) << formatName(format);
  }
}

}  // namespace
