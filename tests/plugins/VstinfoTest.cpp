// vstinfo as a user runs it: what it prints of the built plug-ins and of a
// third-party one, the program list the demo script reads, and its errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace plugin_test {
namespace {

namespace fs = std::filesystem;

// Each test runs the tool in a folder of its own, named from the process id and the test name so
// concurrent runs do not share captured output; TearDown removes the folder and all in it.
class VstinfoTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("vstinfo-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Every run writes into the same stdout.txt and stderr.txt in this folder, so each run replaces
  // what the one before captured.
  RunResult run(const std::vector<std::string>& args) { return runTool(VSTINFO_PATH, args, dir); }

  fs::path dir;
};

TEST_F(VstinfoTest, PrintsWhatAHostSeesOfEachPlugIn) {
  struct InfoCase {
    const char* plugin;
    std::vector<const char*> lines;
  };
  // Each line is looked up as a substring of the whole output, with its trailing newline so a
  // value cannot match as a prefix of a longer one; line order and other output are not checked,
  // but column spacing must match exactly.
  const InfoCase cases[] = {
      {TROMMEX_PATH,
       {"Name:           BRAKKUM\n", "Vendor:         Grumvald Global Entertainment\n",
        "Unique ID:      0x0053696E '.Sin'\n",
        "Flags:          0x00000131 (HasEditor CanReplacing ProgramChunks IsSynth)\n", "Inputs:         0\n",
        "Outputs:        2\n", "Programs:       1 (current 0)\n", "    0  Default\n", "Parameters:     112\n",
        "     13  Note      Ynk       36        0.365       yes\n",
        "      5  Filter    Ynk       0         0           no\n", "Chunk:          bank 448 bytes, preset 448 bytes\n",
        "  receiveVstMidiEvent     1  yes\n", "  sendVstEvents          -1  no\n"}},
      {TROMMEX_FIXED_PATH,
       {"Parameters:     104\n", "     13  Pitch     Ynk       27        0.27        yes\n",
        "Chunk:          bank 416 bytes, preset 416 bytes\n"}},
      {"/usr/lib/vst/ZamAutoSat-vst.so",
       {"Plug-in:        /usr/lib/vst/ZamAutoSat-vst.so (entry main)\n", "Name:           ZamAutoSat\n",
        "Category:       1 (effect)\n", "Parameters:     0\n", "Chunk:          none (parameters only)\n"}},
#ifdef TROMMEX_VST3
      // The other formats, through the instrument hosts.
      {TROMMEX_VST3,
       {"Format:         VST3\n", "Name:           Trommex\n", "Identity:       679005524122B5A7EF75076F1E6FEF81\n",
        "Programs:       none\n", "Parameters:     112\n", "     13  13          0.365       Voice 1 Note\n",
        "State:          484 bytes (448-byte chunk, 36-byte kit setup)\n"}},
      {TROMMEX_FIXED_CLAP,
       {"Format:         CLAP\n", "Name:           TrommexFixed\n", "Identity:       example.grumvald.trommex-fixed\n",
        "Parameters:     104\n", "State:          452 bytes (416-byte chunk, 36-byte kit setup)\n"}},
      {BRAKKUM2_VST3,
       {"Name:           Brakkum2\n", "Programs:       4 (current 0)\n", "    0  Soft\n", "    3  DEFAULT\n",
        "Parameters:     84\n", "      3  3           0.56        Voice 1 Tone Decay\n"}},
      {BRAKKUM2_CLAP,
       {"Format:         CLAP\n", "Identity:       example.grumvald.brakkum2\n", "Programs:       4 (current 0)\n",
        "    2  Goa\n", "Parameters:     84\n"}},
#endif
  };
  // The ASSERT on the exit code ends the loop at the first plug-in that fails, so later cases are
  // not tried.
  for (const InfoCase& c : cases) {
    const RunResult result = run({c.plugin});
    ASSERT_EQ(result.exitCode, 0) << c.plugin << ": " << result.err;
    for (const char* line : c.lines) EXPECT_NE(result.out.find(line), std::string::npos) << c.plugin << ": " << line;
  }
}

#if defined(TROMMEX_VST3) && defined(BRAKKUM2_LV2)
// Built only when both the VST3 and the LV2 paths are defined, since the cases name those macros.
TEST_F(VstinfoTest, ShowsTheOutputPairsAndTheKitSetup) {
  struct SetupCase {
    std::string plugin;
    std::vector<const char*> lines;
  };
  // The last case names a plug-in by a URI string, not a file path, and the tool must resolve it
  // as well.
  const SetupCase cases[] = {
      {TROMMEX_VST3,
       {"Outputs:        9 stereo pairs\n", "    0  Stereo Out\n", "    8  Voice 8\n",
        "Kit setup:      MIDI channel omni\n", "  voice  output  choke  note\n",
        // The per-note build's notes are its Note parameters'.
        "      2  main    none   39 (Note parameter)\n"}},
      {BRAKKUM2_CLAP,
       {"Outputs:        8 stereo pairs\n", "    0  Output\n", "    1  Voice 1\n", "    7  Reverb\n",
        "Kit setup:      MIDI channel omni, Reverb output main\n", "      6  main    none   45\n"}},
      // The LV2 stereo plug-in by its bundle, the Multi plug-in by URI;
      // the setup's ports are no parameters.
      {BRAKKUM2_LV2,
       {"Parameters:     84\n", "Outputs:        1 stereo pair\n", "    0  Main\n",
        "Kit setup:      MIDI channel omni, Reverb output main\n", "      1  main    none   36\n"}},
      {"https://grumvald.example/plugins/trommex-fixed/multi",
       {"Parameters:     104\n", "Outputs:        9 stereo pairs\n", "    0  Main\n", "    8  Voice 8\n",
        "      8  main    none   48\n"}},
  };
  for (const SetupCase& c : cases) {
    const RunResult result = run({c.plugin});
    ASSERT_EQ(result.exitCode, 0) << c.plugin << ": " << result.err;
    for (const char* line : c.lines) EXPECT_NE(result.out.find(line), std::string::npos) << c.plugin << ": " << line;
  }
  // A VST 2.4 library keeps none.
  const RunResult vst2 = run({TROMMEX_FIXED_PATH});
  ASSERT_EQ(vst2.exitCode, 0) << vst2.err;
  // The header must be absent anywhere in the output of the fixed-note VST 2.4 library.
  EXPECT_EQ(vst2.out.find("Kit setup:"), std::string::npos);
}

TEST_F(VstinfoTest, AStateWithASetupShowsTheSetupItHolds) {
  // Saved by drumrender from the CLAP edition, loaded into the VST3 one.
  const std::string state = (dir / "kit.state").string();
  // A second tool writes the state: voice 1 on its own output, voices 2 and 4 choked by voice 3,
  // voice 3 on note 60, MIDI channel 10, and no tail; the lines checked below mirror exactly those
  // options.
  const RunResult saved =
      runTool(DRUMRENDER_PATH,
              {"--plugin", TROMMEX_FIXED_CLAP, "--output", "1=own", "--choke", "2=3", "--choke", "4=3", "--note",
               "3=60", "--channel", "10", "--save-chunk", state, "--tail", "0", "--out", (dir / "x.wav").string()},
              dir);
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  // 452 bytes is the 416-byte chunk plus the 36-byte kit setup, as the CLAP case of the first test
  // also shows.
  EXPECT_EQ(fs::file_size(state), 452u);
  // The state saved from the CLAP build is read into the VST3 build of the same plug-in.
  const RunResult result = run({"--state", state, TROMMEX_FIXED_VST3});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* line :
       {"Kit setup:      MIDI channel 10\n", "      1  own     none   36\n", "      2  main    3      38\n",
        "      3  main    none   60\n", "      4  main    3      41\n", "      5  main    none   43\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  }

  struct RefusalCase {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Exit code 1 where the file cannot be opened or the plug-in will not take the state; 2 where
  // the option itself is misused, by format or by a missing file name.
  const RefusalCase refused[] = {
      {{"--state", (dir / "none.state").string(), TROMMEX_FIXED_VST3}, 1, "cannot open"},
      {{"--state", state, BRAKKUM2_VST3}, 1, "refused a state of 452 bytes"},
      {{"--state", state, BRAKKUM2_LV2}, 1, "takes no saved state"},
      {{"--state", state, TROMMEX_FIXED_PATH}, 2, "--state loads the state of a VST3 or CLAP plug-in"},
      {{"--state"}, 2, "--state needs a file"},
  };
  for (const RefusalCase& c : refused) {
    const RunResult refusal = run(c.args);
    EXPECT_EQ(refusal.exitCode, c.exitCode) << c.message << ": " << refusal.err;
    // The message is looked up in stderr only, as a substring.
    EXPECT_NE(refusal.err.find(c.message), std::string::npos) << refusal.err;
  }
}
#endif

TEST_F(VstinfoTest, TextsLongerThanTheInterfaceAllowsAreCutWithAWarning) {
  // Debian's ZamTube answers parameter names and displays of up to 18
  // characters: shown as a host with the interface's buffers sees them.
  const RunResult result = run({"/usr/lib/vst/ZamTube-vst.so"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Names and displays are shown cut to the interface's 8 characters, while the warnings below
  // report the full lengths answered, 10 and 18.
  EXPECT_NE(result.out.find("      0  Tube Dri            0.100000  0           yes\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("      4  Tone Sta            1959 Bas  0           yes\n"), std::string::npos)
      << result.out;
  for (const char* warning :
       {"vstinfo: warning: effGetParamName for parameter 0 answered 10 characters, the interface allows 8\n",
        "vstinfo: warning: effGetParamDisplay for parameter 4 answered 18 characters, the interface allows 8\n"}) {
    // Warnings go to stderr, so they do not disturb the table on stdout.
    EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
  }
}

TEST_F(VstinfoTest, ProgramsOptionListsOneNamePerLine) {
  struct ProgramsCase {
    const char* plugin;
    const char* names;
  };
  // The output must equal the list exactly, one name per line, so a plug-in without programs must
  // print nothing at all.
  for (const ProgramsCase& c : {
           ProgramsCase{TROMMEX_PATH, "Default\n"},
           ProgramsCase{BRAKKUM2_PATH, "Soft\nDeep\nGoa\nDEFAULT\n"},
#ifdef TROMMEX_VST3
           ProgramsCase{TROMMEX_CLAP, ""},
           ProgramsCase{BRAKKUM2_VST3, "Soft\nDeep\nGoa\nDEFAULT\n"},
           ProgramsCase{BRAKKUM2_CLAP, "Soft\nDeep\nGoa\nDEFAULT\n"},
#endif
       }) {
    const RunResult result = run({"--programs", c.plugin});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // EXPECT rather than ASSERT, so every plug-in in the list is tried even after one fails.
    EXPECT_EQ(result.out, c.names) << c.plugin;
  }
}

TEST_F(VstinfoTest, RefusesWhatIsNoPlugIn) {
  struct RefusalCase {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Exit 1 when the file is not a usable plug-in, 2 for bad usage such as no arguments or an
  // unknown option.
  const RefusalCase cases[] = {
      {{"/nonexistent/Trommex.so"}, 1, "no such file"},
      {{NOT_A_PLUGIN_PATH}, 1, "not a VST 2.4 plug-in"},
      {{NULL_EFFECT_PATH}, 1, "returned no effect"},
      {{}, 2, "usage: vstinfo"},
      {{"--verbose", TROMMEX_PATH}, 2, "unknown option --verbose"},
  };
  for (const RefusalCase& c : cases) {
    const RunResult result = run(c.args);
    // exited must be true, showing the tool ended by itself and not by a signal, so the exit code
    // compared next is a real one.
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // A refusal must leave stdout empty, with the message on stderr alone.
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace plugin_test
