// chunk2lv2 end to end: a chunk saved from each VST 2.4 build, converted,
// applied through lilv, renders what the VST 2.4 build renders with that
// chunk, bit for bit; chunks that are none of these plug-ins', of another
// plug-in than asked for, or damaged, end with a clear message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>

#include "FxFile.h"
#include "Lv2Editions.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using lv2_test::Edition;

// Each test gets its own scratch folder, named after the test and the process id, so tests running
// side by side do not share files.
class Chunk2Lv2 : public testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() /
              ("chunk2lv2-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
    // Clears whatever an earlier run with the same name and pid left behind before the folder is
    // made again.
    fs::remove_all(scratch);
    // The presets folder must exist, because it is the first entry of LV2_PATH, which lilv and
    // lv2info search.
    fs::create_directories(scratch / "presets");
    // The converted bundles, then the plug-ins themselves.
    ::setenv("LV2_PATH", ((scratch / "presets").string() + ":" + LV2_DIST).c_str(), 1);
  }
  // Removes the converted bundles with everything else, so no preset reaches a later test.
  void TearDown() override { fs::remove_all(scratch); }

  // Writes the bytes as they are under any file name, replacing an older file of that name, and
  // returns the full path.
  fs::path writeChunk(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = scratch / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Runs chunk2lv2 with the scratch folder as its working directory.
  plugin_test::RunResult convert(const std::vector<std::string>& args) {
    return plugin_test::runTool(CHUNK2LV2, args, scratch);
  }

  // The preset URIs chunk2lv2 reports, in order.
  static std::vector<std::string> reportedUris(const std::string& out) {
    std::vector<std::string> uris;
    // Matches a line that begins with two spaces, a token without spaces, two more spaces and a
    // quote. For example, `  urn:a:b  "Soft"` gives urn:a:b.
    const std::regex line(R"(^  (\S+)  ")");
    std::smatch m;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
      if (std::regex_search(l, m, line)) uris.push_back(m[1]);
    return uris;
  }

  // Renders the busy script through the LV2 edition with a preset applied.
  lv2_test::Stereo playPreset(const Edition& edition, const std::string& preset, const lv2_test::Script& script) {
    Lv2Instrument lv2;
    std::string error;
    // The rate and block size match the VST side's 44100 and 256, so the two renders can be
    // compared sample for sample.
    EXPECT_TRUE(lv2.load(edition.uri, 44100, 256, error)) << error;
    EXPECT_TRUE(lv2.applyPreset(preset, error)) << error;
    return lv2_test::playLv2(lv2, script, 256);
  }

  fs::path scratch;
};

// Settings away from the defaults on every voice: levels, pitches, a filter
// choice, one value outside 0..1.
void changeSettings(PluginHost& host, const Edition& edition, float shift) {
  // Visits each voice whose first slot is still a parameter. Slot 0 gets a level that rises by
  // 0.05 per voice, and slot 6 gets a pitch. shift lets two programs of one bank differ.
  for (int v = 0; v * edition.slotsPerVoice < edition.parameters; ++v) {
    const int base = v * edition.slotsPerVoice;
    host.setParameter(base + 0, 0.2f + 0.05f * static_cast<float>(v) + shift);
    host.setParameter(base + 6, 0.37f + shift);
    host.setParameter(base + edition.filterSlot, edition.otherFilter);
  }
  host.setParameter(3, 1.25f);
}

TEST_F(Chunk2Lv2, EveryPluginsChunkSoundsTheSameAsAPreset) {
  for (const Edition& edition : lv2_test::editions()) {
    SCOPED_TRACE(edition.name);
    lv2_test::Script script = lv2_test::busyScript(edition);
    // Clearing the script's parameter changes leaves the sound to the chunk or preset alone.
    script.changes.clear();
    auto saved = lv2_test::startVst(edition, 44100.0f, 256);
    changeSettings(*saved, edition, 0.0f);
    // The false argument asks for the bank-wide chunk, as opposed to a single program's chunk.
    const fs::path chunk = writeChunk(std::string(edition.name) + ".chunk", saved->getChunk(false));
    const fs::path bundle = scratch / "presets" / (std::string(edition.name) + "-saved.lv2");
    const plugin_test::RunResult run = convert({chunk.string(), bundle.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The plug-in held the value set beyond the range at its end: the chunk
    // holds 1, nothing to warn about.
    EXPECT_EQ(run.err.find(edition.parameters == 84 ? "v1_tone_decay = 1.25" : "v1_tone_release = 1.25"),
              std::string::npos)
        << run.err;
    const std::vector<std::string> uris = reportedUris(run.out);
    // The 84-parameter edition's chunk is a bank, so it gives four presets; the other editions
    // give one.
    ASSERT_EQ(uris.size(), edition.parameters == 84 ? 4u : 1u) << run.out;
    // The bundle holds to the LV2 schemas, with the plug-in's own data.
    std::vector<std::string> files;
    // The bundle's Turtle files are checked together with the plug-in's own, since the presets
    // refer to the plug-in's URI.
    for (const fs::path& dir : {bundle, fs::path(edition.bundle)})
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".ttl") files.push_back(entry.path().string());
    const plugin_test::RunResult validation = plugin_test::runTool(LV2_VALIDATE, files, scratch);
    EXPECT_EQ(validation.exitCode, 0) << validation.out << validation.err;

    // A fresh VST 2.4 instance given the chunk, against the LV2 edition
    // given the preset (Brakkum2: the bank's current program, the first).
    auto loaded = lv2_test::startVst(edition, 44100.0f, 256);
    // A non-zero return means the VST instance accepted the chunk.
    ASSERT_NE(loaded->setChunk(saved->getChunk(false), false), 0);
    const lv2_test::Stereo expected = lv2_test::playVst(*loaded, script, 256);
    // Requiring audible output keeps two silent renders from matching trivially.
    ASSERT_TRUE(lv2_test::audible(expected));
    // firstDifference returns -1 when no sample differs.
    EXPECT_EQ(lv2_test::firstDifference(expected, playPreset(edition, uris[0], script)), -1);
  }
}

TEST_F(Chunk2Lv2, ABrakkum2BankGivesOnePresetPerProgramByName) {
  // The third edition, the one whose bank holds named programs.
  const Edition& edition = lv2_test::editions()[2];
  auto saved = lv2_test::startVst(edition, 44100.0f, 256);
  // Programs 2 and 4 changed and renamed; 1 and 3 as the factory made them.
  saved->setProgram(1);
  changeSettings(*saved, edition, 0.1f);
  saved->setProgramName("Dark \"Room\"");
  saved->setProgram(3);
  changeSettings(*saved, edition, -0.1f);
  // The URIs show that program 0 is also named "Soft", so this one becomes soft-2. Names and the
  // bundle name are lowercased, spaces become hyphens, and quotes are dropped: "Dark \"Room\""
  // becomes dark-room.
  saved->setProgramName("Soft");  // the same name as program 1
  const std::vector<uint8_t> bank = saved->getChunk(false);
  const fs::path bundle = scratch / "presets" / "My Bank.lv2";
  const plugin_test::RunResult run = convert({writeChunk("bank.chunk", bank).string(), bundle.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(reportedUris(run.out),
            (std::vector<std::string>{"urn:grumvald:preset:my-bank:soft", "urn:grumvald:preset:my-bank:dark-room",
                                      "urn:grumvald:preset:my-bank:goa", "urn:grumvald:preset:my-bank:soft-2"}));
  lv2_test::Script script = lv2_test::busyScript(edition);
  script.changes.clear();
  // For each program, a fresh VST instance loads the whole bank and switches to that program. Its
  // render is compared with the preset at the same position among the reported URIs.
  for (int program = 0; program < 4; ++program) {
    SCOPED_TRACE("program " + std::to_string(program));
    auto loaded = lv2_test::startVst(edition, 44100.0f, 256);
    ASSERT_NE(loaded->setChunk(bank, false), 0);
    loaded->setProgram(program);
    const lv2_test::Stereo expected = lv2_test::playVst(*loaded, script, 256);
    EXPECT_EQ(lv2_test::firstDifference(expected, playPreset(edition, reportedUris(run.out)[program], script)), -1);
  }
  // The labels, quotes and all, as lilv reads them.
  Lv2Instrument lv2;
  std::string error;
  ASSERT_TRUE(lv2.load(edition.uri, 44100, 256, error)) << error;
  bool found = false;
  // lilv's preset list must hold the label with its quotes intact.
  for (const auto& [uri, label] : lv2.presets())
    found = found || (uri == "urn:grumvald:preset:my-bank:dark-room" && label == "Dark \"Room\"");
  EXPECT_TRUE(found);
}

TEST_F(Chunk2Lv2, ABrakkum2PresetChunkGivesOnePreset) {
  const Edition& edition = lv2_test::editions()[2];
  auto saved = lv2_test::startVst(edition, 44100.0f, 256);
  saved->setProgram(2);
  changeSettings(*saved, edition, 0.05f);
  const std::vector<uint8_t> preset = saved->getChunk(true);
  // One program's chunk is its 84 values of 4 bytes each, 336 bytes; unlike a bank record it
  // carries no 24-byte name.
  ASSERT_EQ(preset.size(), 336u);
  const fs::path bundle = scratch / "presets" / "one.lv2";
  // The slug of --name, "goa-tweaked", is appended to --uri-base to form the preset's URI.
  const plugin_test::RunResult run = convert({"--name", "Goa Tweaked", "--uri-base", "https://example.org/p/",
                                              writeChunk("p.chunk", preset).string(), bundle.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(reportedUris(run.out), (std::vector<std::string>{"https://example.org/p/goa-tweaked"}));

  auto loaded = lv2_test::startVst(edition, 44100.0f, 256);
  // The true argument loads the chunk as a single program rather than as a bank.
  ASSERT_NE(loaded->setChunk(preset, true), 0);
  lv2_test::Script script = lv2_test::busyScript(edition);
  script.changes.clear();
  const lv2_test::Stereo expected = lv2_test::playVst(*loaded, script, 256);
  EXPECT_EQ(lv2_test::firstDifference(expected, playPreset(edition, "https://example.org/p/goa-tweaked", script)), -1);
}

TEST_F(Chunk2Lv2, WrongChunksEndWithAClearMessage) {
  std::vector<uint8_t> damaged(448, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN goes in at byte 80, which is value 20 of the 448-byte chunk, as the message for that
  // case names.
  std::memcpy(damaged.data() + 4 * 20, &nan, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> options;
    const char* message;
    int exitCode;
  };
  // The size of the chunk decides what it is. 1000, 0 and 415 bytes match no plug-in. 1440 bytes
  // is a four-record bank and 416 bytes is a fixed-note chunk, both refused when --plugin names
  // another plug-in. An unknown --plugin name is a usage error, exit code 2, while a bad chunk
  // gives 1.
  const std::vector<Case> cases = {
      {"another plug-in's chunk", std::vector<uint8_t>(1000, 7), {}, "1000 bytes is no chunk of these plug-ins", 1},
      {"empty", {}, {}, "0 bytes is no chunk", 1},
      {"one byte short", std::vector<uint8_t>(415, 0), {}, "415 bytes is no chunk", 1},
      {"not the plug-in asked for",
       std::vector<uint8_t>(1440, 0),
       {"--plugin", "trommex"},
       "a Brakkum2 bank chunk (1440 bytes), not a chunk of trommex",
       1},
      {"fixed for per-note",
       std::vector<uint8_t>(416, 0),
       {"--plugin", "trommex"},
       "a TrommexFixed chunk (416 bytes, fixed-note build), not a chunk of trommex",
       1},
      {"damaged", damaged, {}, "value 20 (v2_cut) is not a number", 1},
      {"no such plug-in", std::vector<uint8_t>(448, 0), {"--plugin", "nekobi"}, "no plug-in named nekobi", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.options;
    args.push_back(writeChunk("wrong.chunk", c.bytes).string());
    args.push_back((scratch / "presets" / "wrong.lv2").string());
    const plugin_test::RunResult run = convert(args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Nothing is written for a chunk refused.
    EXPECT_FALSE(fs::exists(scratch / "presets" / "wrong.lv2"));
  }
  // An input file that does not exist is a plain failure, exit code 1.
  const plugin_test::RunResult missing = convert({(scratch / "none.chunk").string(), (scratch / "x.lv2").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos);
}

// A Brakkum2 bank chunk: four program records, each a 24-byte name field
// (the bytes as given, zero-padded) and 84 values.
std::vector<uint8_t> brakkum2Bank(const std::vector<std::string>& names) {
  // Each record is 24 name bytes plus 84 floats of 4 bytes, 360 bytes in all, and four records
  // make 1440. Every value in program p is 0.25 + 0.125·p: 0.25, 0.375, 0.5 and 0.625. The caller
  // must pass at least four names. A name longer than 24 bytes runs into the values.
  std::vector<uint8_t> bank;
  for (size_t p = 0; p < 4; ++p) {
    std::vector<uint8_t> record(360, 0);
    std::copy(names[p].begin(), names[p].end(), record.begin());
    const float value = 0.25f + 0.125f * static_cast<float>(p);
    for (size_t k = 0; k < 84; ++k) std::memcpy(record.data() + 24 + 4 * k, &value, 4);
    bank.insert(bank.end(), record.begin(), record.end());
  }
  return bank;
}

// Runs a reader over a file: its status and what it said.
plugin_test::RunResult readTtl(const fs::path& file, const fs::path& scratch) {
  // Parses the file as Turtle with sordi; any complaint goes to stderr, which the test requires to
  // be empty.
  return plugin_test::runTool("/usr/bin/sordi", {"-i", "turtle", file.string()}, scratch);
}

TEST_F(Chunk2Lv2, OddNamesGiveTurtleEveryReaderTakes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> chunk;
    std::string chunkName;  // may hold any bytes
    std::vector<std::string> options;
    std::string bundle;
    std::vector<std::string> labels;  // as lv2info shows them (UTF-8)
  };
  // Names given as raw bytes, with control characters, quotes, backslashes and bytes that are not
  // UTF-8, must still give labels in valid UTF-8.
  const std::vector<Case> cases = {
      {"program names from a Windows host",
       brakkum2Bank({"Caf\xE9", "Line\rBreak\n", "Quote\" back\\slash >", "\x93Smart\x94 \x80"}),
       "bank.chunk",
       {},
       "names.lv2",
       {"Caf\xC3\xA9", "LineBreak", "Quote\" back\\slash >", "\xE2\x80\x9CSmart\xE2\x80\x9D \xE2\x82\xAC"}},
      {"a chunk file named with a carriage return and Windows bytes",
       std::vector<uint8_t>(448, 0),
       "Kick\r <1> {\xE9}.chunk",
       {},
       "file name.lv2",
       {"Kick <1> {\xC3\xA9}"}},
      {"a URI base with spaces and >",
       std::vector<uint8_t>(416, 0),
       "fixed.chunk",
       {"--uri-base", "urn:my presets>x\"y:", "--name", "Tab\tBell\x07 D\xC3\xA9j\xC3\xA0"},
       "uri base.lv2",
       {"TabBell D\xC3\xA9j\xC3\xA0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.options;
    args.push_back(writeChunk(c.chunkName, c.chunk).string());
    const fs::path bundle = scratch / "presets" / c.bundle;
    args.push_back(bundle.string());
    const plugin_test::RunResult run = convert(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // sordi reads every file without a word.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(bundle)) {
      if (entry.path().extension() != ".ttl") continue;
      ++files;
      const plugin_test::RunResult read = readTtl(entry.path(), scratch);
      EXPECT_EQ(read.exitCode, 0) << entry.path() << ": " << read.err;
      EXPECT_EQ(read.err, "") << entry.path();
    }
    // There is one .ttl file per preset plus one more, the manifest.
    EXPECT_EQ(files, c.labels.size() + 1);
    // lv2info finds the plug-in with every preset, labelled (it shows the
    // labels alone).
    const std::vector<std::string> uris = reportedUris(run.out);
    ASSERT_EQ(uris.size(), c.labels.size()) << run.out;
    // Picks the edition by chunk size: 1440 bytes is the third edition, 448 the first, and
    // anything else the second.
    const Edition& edition = lv2_test::editions()[c.chunk.size() == 1440 ? 2 : c.chunk.size() == 448 ? 0 : 1];
    const plugin_test::RunResult info = plugin_test::runTool(LV2INFO, {edition.uri}, scratch);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.err.find("error"), std::string::npos) << info.err;
    for (size_t i = 0; i < uris.size(); ++i) {
      EXPECT_NE(info.out.find(c.labels[i]), std::string::npos) << c.labels[i] << "\n" << info.out;
      // And lilv applies it.
      Lv2Instrument lv2;
      std::string error;
      ASSERT_TRUE(lv2.load(edition.uri, 44100, 256, error)) << error;
      EXPECT_TRUE(lv2.applyPreset(uris[i], error)) << error;
    }
    // Removing the bundle keeps this case's presets out of the next case's lv2info listing.
    fs::remove_all(bundle);
  }
}

TEST_F(Chunk2Lv2, BanksOfProgramsOfTheWrongSizeAreRefused) {
  // Programs of 80, 88, 84, 84 values: joined they are exactly a bank's
  // size, which is how they used to pass.
  const auto bank = [](const std::vector<size_t>& sizes, bool chunks, int32_t id) {
    FxFile file;
    file.kind = FxFile::Kind::bank;
    file.fxID = id;
    file.version = 1;
    for (size_t p = 0; p < sizes.size(); ++p) {
      FxFile::Program program;
      program.name = "P";
      program.name += std::to_string(p);
      program.fxID = id;
      program.opaque = chunks;
      if (chunks) {
        program.chunk.assign(4 * sizes[p], 0);
      } else {
        program.values.assign(sizes[p], 0.5f);
      }
      program.paramCount = static_cast<int32_t>(sizes[p]);
      file.programs.push_back(program);
    }
    return file.bytes();
  };
  // The plug-in IDs written into the bank files; a case whose ID and sizes fit is accepted.
  constexpr int32_t kBrakkum2 = 0x4756424B;
  constexpr int32_t kTrommex = 0x0053696E;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;  // nullptr: taken
  } cases[] = {
      {"Brakkum2, sizes that add up to a bank", bank({80, 88, 84, 84}, false, kBrakkum2), "program 0 holds 80 values"},
      {"Brakkum2, one program short of values", bank({84, 84, 84, 83}, false, kBrakkum2), "program 3 holds 83 values"},
      {"Brakkum2, five programs", bank({84, 84, 84, 84, 84}, false, kBrakkum2), "holds 5 programs, Brakkum2 has 4"},
      {"Brakkum2, the right bank", bank({84, 84, 84, 84}, false, kBrakkum2), nullptr},
      {"Trommex, two builds mixed", bank({112, 104}, false, kTrommex), "program 1 holds 104 values"},
      {"Trommex, a preset of 100 values", bank({100}, false, kTrommex), "program 0 holds 100 values"},
  };
  // Each case starts without a bundle. A refused bank leaves none behind and exits with code 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path bundle = scratch / "presets" / "bank.lv2";
    fs::remove_all(bundle);
    const plugin_test::RunResult run = convert({writeChunk("bank.fxb", c.bytes).string(), bundle.string()});
    if (!c.message) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(bundle));
  }
}

TEST_F(Chunk2Lv2, FoldersOfOthersAreNeverWrittenInto) {
  const fs::path chunk = writeChunk("kit.chunk", brakkum2Bank({"Soft", "Deep", "Goa", "DEFAULT"}));
  // An installed plug-in bundle, copied as it is.
  const fs::path installed = scratch / "installed" / "Brakkum2.lv2";
  fs::create_directories(installed.parent_path());
  // A recursive copy, so the bundle holds its own files that chunk2lv2 did not write.
  fs::copy(BRAKKUM2_LV2, installed, fs::copy_options::recursive);
  // A bundle chunk2lv2 wrote, and the same with a user's file added.
  const fs::path ours = scratch / "presets" / "ours.lv2";
  ASSERT_EQ(convert({chunk.string(), ours.string()}).exitCode, 0);
  const fs::path added = scratch / "presets" / "added.lv2";
  ASSERT_EQ(convert({chunk.string(), added.string()}).exitCode, 0);
  // A file of the user's own inside a bundle chunk2lv2 wrote earlier.
  std::ofstream(added / "my-notes.ttl") << "# mine\n";
  fs::create_directories(scratch / "empty.lv2");
  // A plain file named like a bundle, which must not be replaced by a folder.
  std::ofstream(scratch / "a-file.lv2") << "mine";

  // Maps each regular file under root to its contents; a root that is a plain file maps "" to its
  // text. Equal snapshots before and after show that a refused run changed nothing.
  const auto snapshot = [](const fs::path& root) {
    std::map<std::string, std::string> files;
    if (fs::is_regular_file(root)) return std::map<std::string, std::string>{{"", plugin_test::readTextFile(root)}};
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files[entry.path().string()] = plugin_test::readTextFile(entry.path());
    return files;
  };
  const struct {
    const char* what;
    fs::path bundle;
    const char* message;  // nullptr: written
  } cases[] = {
      {"an installed plug-in's bundle", installed, "holds files this tool did not write (Brakkum2.so"},
      {"a bundle of ours with a user's file", added, "holds files this tool did not write (my-notes.ttl)"},
      {"a file", scratch / "a-file.lv2", "exists and is no folder"},
      {"a bundle of ours, written again", ours, nullptr},
      {"an empty folder", scratch / "empty.lv2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::string> before = snapshot(c.bundle);
    const plugin_test::RunResult run = convert({chunk.string(), c.bundle.string()});
    if (c.message) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(snapshot(c.bundle), before);
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      // deep.ttl comes from the program named "Deep", showing that the bank was written.
      EXPECT_TRUE(fs::is_regular_file(c.bundle / "manifest.ttl"));
      EXPECT_TRUE(fs::is_regular_file(c.bundle / "deep.ttl"));
    }
  }
  // Hosts still find the installed plug-in.
  ::setenv("LV2_PATH", (scratch / "installed").string().c_str(), 1);
  // With LV2_PATH holding only the installed copy, lv2info must still load the plug-in, so the
  // refused conversion left it untouched.
  const plugin_test::RunResult info = plugin_test::runTool(LV2INFO, {lv2_test::editions()[2].uri}, scratch);
  EXPECT_EQ(info.exitCode, 0) << info.err;
}

}  // namespace
