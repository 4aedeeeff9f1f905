// drumrender with the LV2 edition: a bundle folder or a plug-in URI in
// --plugin renders the same WAV file, byte for byte, as the VST 2.4 build;
// --preset and --set by port symbol reach the plug-in; options that belong
// to the other kind of plug-in end with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, named after the test and the process id. TearDown deletes
// the folder and every WAV file written in it.
class Lv2Drumrender : public testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() /
              ("lv2-drumrender-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
    fs::create_directories(scratch);
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Renders with the common options; the file's bytes, or empty on failure.
  std::string render(const std::string& name, std::vector<std::string> args) {
    const fs::path out = scratch / (name + ".wav");
    // The common options go after the caller's, so every render in a comparison uses the same bit
    // depth, tail and block length.
    for (const char* a : {"--bits", "32f", "--tail", "0.5", "--block", "333", "--out"}) args.push_back(a);
    args.push_back(out.string());
    // The result is kept in last so that assertions can print the tool's stderr.
    last = plugin_test::runTool(DRUMRENDER, args, scratch);
    // Returns the file's bytes only on exit code 0, so comparing two results compares the WAV
    // files byte for byte.
    return last.exitCode == 0 ? plugin_test::readTextFile(out) : std::string();
  }

  fs::path scratch;
  plugin_test::RunResult last;
};

TEST_F(Lv2Drumrender, BundleAndUriRenderWhatTheVstBuildRenders) {
  struct Case {
    const char* name;
    const char* vst;
    const char* bundle;
    const char* uri;
  };
  const Case cases[] = {
      {"trommex", TROMMEX_VST, TROMMEX_LV2, "https://grumvald.example/plugins/trommex"},
      {"trommex-fixed", TROMMEX_FIXED_VST, TROMMEX_FIXED_LV2, "https://grumvald.example/plugins/trommex-fixed"},
      {"brakkum2", BRAKKUM2_VST, BRAKKUM2_LV2, "https://grumvald.example/plugins/brakkum2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The VST render is the reference. ASSERT_FALSE returns from the whole test, so a failed
    // reference also skips the cases that follow.
    const std::string vst = render("vst", {"--plugin", c.vst, "--rate", "48000", "--set", "0=0.3"});
    ASSERT_FALSE(vst.empty()) << last.err;
    EXPECT_EQ(render("bundle", {"--plugin", c.bundle, "--rate", "48000", "--set", "0=0.3"}), vst) << last.err;
    // The URI form sets the same parameter by its port symbol, v1_pitch, where the other renders
    // use index 0.
    EXPECT_EQ(render("uri", {"--plugin", c.uri, "--rate", "48000", "--set", "v1_pitch=0.3"}), vst) << last.err;
  }
}

TEST_F(Lv2Drumrender, APresetAndSymbolsAsTheProgramAndIndices) {
  const std::string vst =
      render("vst", {"--plugin", BRAKKUM2_VST, "--program", "2", "--set", "14=0.5", "--set", "3=0.2"});
  ASSERT_FALSE(vst.empty()) << last.err;
  const std::string lv2 =
      render("lv2", {"--plugin", BRAKKUM2_LV2, "--preset", "https://grumvald.example/plugins/brakkum2/presets/goa",
                     "--set", "v2_pitch=0.5", "--set", "v1_tone_decay=0.2"});
  EXPECT_EQ(lv2, vst) << last.err;
  // Per-note Trommex: a Note control set by symbol moves the demo's notes.
  const std::string moved = render("moved", {"--plugin", TROMMEX_LV2, "--set", "v1_note=0.5"});
  ASSERT_FALSE(moved.empty()) << last.err;
  EXPECT_EQ(moved, render("moved-vst", {"--plugin", TROMMEX_VST, "--set", "13=0.5"}));
}

TEST_F(Lv2Drumrender, OptionsOfTheOtherKindEndWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--plugin", BRAKKUM2_VST, "--set", "v1_pitch=0.1"}, "a VST 2.4 plug-in's parameters are set by index"},
      {{"--plugin", BRAKKUM2_VST, "--preset", "urn:x"}, "--preset applies to LV2 plug-ins"},
      {{"--plugin", BRAKKUM2_LV2, "--program", "1"}, "an LV2 plug-in has no programs or chunks"},
      {{"--plugin", BRAKKUM2_LV2, "--set", "v9_pitch=0.1"}, "has no parameter \"v9_pitch\""},
      {{"--plugin", BRAKKUM2_LV2, "--set", "84=0.1"}, "parameter 84 does not exist"},
      {{"--plugin", BRAKKUM2_LV2, "--preset", "https://grumvald.example/plugins/brakkum2/presets/none"},
       "no preset of https://grumvald.example/plugins/brakkum2"},
      {{"--plugin", "urn:grumvald:no-such-plugin"}, "no such LV2 plug-in"},
      {{"--plugin", TROMMEX_LV2, "--set", "1x=0.5"}, "--set needs INDEX=VALUE or SYMBOL=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Every case reuses the name fail. An empty result, a nonzero exit and the message in stderr
    // must all hold.
    EXPECT_TRUE(render("fail", c.args).empty());
    EXPECT_NE(last.exitCode, 0);
    EXPECT_NE(last.err.find(c.message), std::string::npos) << last.err;
  }
}

TEST_F(Lv2Drumrender, APresetThatSetsNothingIsAnError) {
  // A preset bundle naming the preset's file; the file missing, empty,
  // unreadable, broken or without a port value.
  const fs::path bundle = scratch / "presets" / "p.lv2";
  fs::create_directories(bundle);
  // The manifest refers to p.ttl through rdfs:seeAlso, and each case below writes that file
  // differently.
  std::ofstream(bundle / "manifest.ttl") << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                            "<urn:test:preset:p> a pset:Preset ;\n"
                                            "    lv2:appliesTo <https://grumvald.example/plugins/brakkum2> ;\n"
                                            "    rdfs:seeAlso <p.ttl> .\n";
  ::setenv("LV2_PATH", (scratch / "presets").string().c_str(), 1);
  const std::string labelOnly =
      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n<urn:test:preset:p> rdfs:label \"Only a label\" .\n";
  const struct {
    const char* what;
    const char* file;  // nullptr: none
    bool readable;
  } cases[] = {
      {"missing", nullptr, true},
      {"empty", "", true},
      {"unreadable", labelOnly.c_str(), false},
      {"broken Turtle", "<urn:test:preset:p> <urn:x> \"unterminated\n", true},
      {"a label and no port", labelOnly.c_str(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's file; fs::remove does not throw when there is none, which gives
    // the missing case.
    fs::remove(bundle / "p.ttl");
    if (c.file) std::ofstream(bundle / "p.ttl") << c.file;
    if (!c.readable) {
      fs::permissions(bundle / "p.ttl", fs::perms::none);
      // A superuser reads it anyway: nothing to try then.
      if (std::ifstream(bundle / "p.ttl").is_open()) continue;
    }
    EXPECT_TRUE(render("preset", {"--plugin", BRAKKUM2_LV2, "--preset", "urn:test:preset:p"}).empty());
    // The exit code must be exactly 1, not just nonzero.
    EXPECT_EQ(last.exitCode, 1);
    // The message must start with the preset URI followed by a colon and a space.
    EXPECT_NE(last.err.find("urn:test:preset:p: "), std::string::npos) << last.err;
    // A failed preset must leave no partial WAV file behind.
    EXPECT_FALSE(fs::exists(scratch / "preset.wav"));
  }
  ::unsetenv("LV2_PATH");
}

}  // namespace
