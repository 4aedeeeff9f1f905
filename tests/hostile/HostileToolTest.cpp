// vstinfo and drumrender as a user runs them on hostile plug-ins and damaged
// libraries: each run ends with a message and an exit status, never with a
// signal or a hang (every run has an outer time limit here).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DamagedCopies.h"
#include "HostilePaths.h"
#include "ToolRun.h"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;
using plugin_test::RunResult;

// Far longer than any run below needs; a tool that hangs is killed by it.
constexpr const char* kOuterLimitSeconds = "120";

// One tool run: the plug-in path, the options, the exit status expected, and text that must appear
// somewhere on stderr.
struct ToolCase {
  std::string plugin;
  std::vector<std::string> options;  // before the plug-in's path
  int exitCode;
  std::string message;  // expected on stderr
};

// The per-test folder is named by process id and test name, so damaged copies and outputs of
// different tests never collide.
class HostileTool : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("hostile-tool-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The tool runs under timeout -s KILL 120, so a hang ends with SIGKILL after two minutes. The
  // hang cases rely on the tool's own --timeout to stop the plug-in long before that.
  RunResult run(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> limited = {"-s", "KILL", kOuterLimitSeconds, tool};
    limited.insert(limited.end(), args.begin(), args.end());
    return plugin_test::runTool("timeout", limited, dir);
  }

  // A run passes only if it ended with an exit, not a signal (the outer SIGKILL included), with
  // the expected status and the message as a substring of stderr.
  void expectOutcome(const ToolCase& c, const RunResult& result) {
    EXPECT_TRUE(result.exited) << c.plugin << ": ended by a signal";
    EXPECT_EQ(result.exitCode, c.exitCode) << c.plugin << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.plugin << ": " << result.err;
  }

  // The damaged copies of Trommex, with the expected refusal.
  std::vector<ToolCase> damagedCopies() {
    std::vector<ToolCase> cases;
    // Each damage is applied to a fresh copy of the library's bytes, and the result is written to
    // the test folder.
    const Bytes original = readBytes(TROMMEX_PATH);
    for (const Damage& damage : damages()) {
      Bytes image = original;
      damage.apply(image);
      const fs::path path = dir / (std::string(damage.name) + ".so");
      writeBytes(path, image);
      // Two cases per copy, both expecting status 1. expectOutcome checks a single substring, so
      // one case checks the common refusal prefix and the other the damage's own message.
      cases.push_back({path.string(), {}, 1, std::string("cannot load library (")});
      cases.push_back({path.string(), {}, 1, damage.message});
    }
    return cases;
  }

  fs::path dir;
};

// vstinfo runs on the hostile behaviours and each damaged copy. Broken records, overrun texts and
// bad chunks exit 1 with the harness's message, and long texts only warn and exit 0. Crashes,
// hangs and a process exit are reported with the call that was running; both spellings of
// --timeout are used.
TEST_F(HostileTool, VstinfoReportsEveryHostilePlugIn) {
  const std::string fieldBounds = "(0 to 4096 allowed)";
  std::vector<ToolCase> cases = {
      {hostilePlugin("nullDispatcher"), {}, 1, "the effect record is unusable: dispatcher is null"},
      {hostilePlugin("nullGetParameter"), {}, 1, "getParameter is null"},
      {hostilePlugin("nullProcessReplacing"), {}, 1, "processReplacing is null"},
      {hostilePlugin("manyParameters"), {}, 1, "numParams is 2147483647 " + fieldBounds},
      {hostilePlugin("manyPrograms"), {}, 1, "numPrograms is 2147483647 " + fieldBounds},
      {hostilePlugin("manyOutputs"), {}, 1, "numOutputs is 2147483647 (0 to 64 allowed)"},
      {hostilePlugin("negativeInputs"), {}, 1, "numInputs is -1"},
      {hostilePlugin("wrongMagic"), {}, 1, "wrong magic number (0x12345678"},
      {hostilePlugin("longTexts"),
       {},
       0,
       "vstinfo: warning: effGetParamName for parameter 1 answered 600 characters, the interface allows 8\n"},
      {hostilePlugin("longTexts"),
       {"--programs"},
       0,
       "vstinfo: warning: effGetProgramNameIndexed for program 0 answered 600 characters, the interface allows 24\n"},
      {hostilePlugin("overrunTexts"),
       {},
       1,
       "vstinfo: error: effGetEffectName wrote at least 1501 bytes into a 1024-byte text buffer"},
      {hostilePlugin("hugeChunk"), {}, 1, "vstinfo: error: effGetChunk (bank) answered a size of 2147483647 bytes"},
      {hostilePlugin("chunkWithoutData"), {}, 1, "vstinfo: error: effGetChunk (bank) answered 8 bytes but no data"},
      {hostilePlugin("crashInEntry"),
       {},
       1,
       "vstinfo: the plug-in crashed with signal 11 (Segmentation fault) during VSTPluginMain\n"},
      {hostilePlugin("crashInOpcode"),
       {},
       1,
       "vstinfo: the plug-in crashed with signal 11 (Segmentation fault) during effSetSampleRate\n"},
      {hostilePlugin("hangInEntry"),
       {"--timeout", "1"},
       1,
       "vstinfo: the plug-in did not answer within 1 s during VSTPluginMain; stopped it\n"},
      {hostilePlugin("hangInOpcode"),
       {"--timeout=0.5"},
       1,
       "vstinfo: the plug-in did not answer within 0.5 s during effSetSampleRate; stopped it\n"},
      {hostilePlugin("exitInOpcode"), {}, 1, "vstinfo: the plug-in ended the process (status 0) during effOpen\n"},
  };
  // The damaged copies are appended, so they run under the same checks.
  for (const ToolCase& c : damagedCopies()) cases.push_back(c);
  for (const ToolCase& c : cases) {
    // The options go before the plug-in path.
    std::vector<std::string> args = c.options;
    args.push_back(c.plugin);
    expectOutcome(c, run(VSTINFO_PATH, args));
  }
}

// Long texts are printed cut to the interface's limits. The 600-character name becomes its first
// 32 characters, "Hostile" four times plus "Host". The product is cut at 64, the program at 24,
// and the parameter's name, label and display at 8 each.
TEST_F(HostileTool, VstinfoShowsLongTextsCutToTheInterfaceLimits) {
  const RunResult result = run(VSTINFO_PATH, {hostilePlugin("longTexts")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* line : {
           "Name:           HostileHostileHostileHostileHost\n",
           "Product:        Hostile ProductHostile ProductHostile ProductHostile ProductHost\n",
           "    0  OnlyOnlyOnlyOnlyOnlyOnly\n",
           "      0  GainGain  dBdBdBdB  0.50.50.  0.25        no\n",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
}

// Bad --timeout values exit 2 with one message: a word, a negative number, a value above 3600, and
// the option with nothing after it. 0 means no limit, and the run then goes on normally.
TEST_F(HostileTool, VstinfoTimeoutOptionIsChecked) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--timeout", "soon", TROMMEX_PATH},
                                                                                    {"--timeout=-1", TROMMEX_PATH},
                                                                                    {"--timeout=4000", TROMMEX_PATH},
                                                                                    {TROMMEX_PATH, "--timeout"}}) {
    const RunResult result = run(VSTINFO_PATH, args);
    EXPECT_EQ(result.exitCode, 2) << args[0];
    EXPECT_NE(result.err.find("vstinfo: --timeout must be a number of seconds from 0 (no limit) to 3600"),
              std::string::npos)
        << result.err;
  }
  const RunResult unlimited = run(VSTINFO_PATH, {"--timeout", "0", "--programs", TROMMEX_PATH});
  EXPECT_EQ(unlimited.exitCode, 0) << unlimited.err;
  // With --programs, stdout holds only the program list, here a single line.
  EXPECT_EQ(unlimited.out, "Default\n");
}

#ifdef DRUMRENDER_PATH
// drumrender exits 1 with a message naming the failure, including a crash inside processReplacing.
// hugeChunk is run with --save-chunk so that a chunk is asked for. longTexts renders and must
// write the output file.
TEST_F(HostileTool, DrumrenderReportsEveryHostilePlugIn) {
  std::vector<ToolCase> cases = {
      {hostilePlugin("nullDispatcher"), {}, 1, "the effect record is unusable: dispatcher is null"},
      {hostilePlugin("nullProcessReplacing"), {}, 1, "processReplacing is null"},
      {hostilePlugin("manyParameters"), {}, 1, "numParams is 2147483647"},
      {hostilePlugin("manyOutputs"), {}, 1, "numOutputs is 2147483647 (0 to 64 allowed)"},
      {hostilePlugin("wrongMagic"), {}, 1, "wrong magic number"},
      {hostilePlugin("hugeChunk"), {"--save-chunk", (dir / "saved.chunk").string()}, 1, "chunk"},
      {hostilePlugin("crashInEntry"),
       {},
       1,
       "drumrender: the plug-in crashed with signal 11 (Segmentation fault) during VSTPluginMain"},
      {hostilePlugin("crashInOpcode"), {}, 1, "crashed with signal 11 (Segmentation fault) during effSetSampleRate"},
      {hostilePlugin("crashInProcess"), {}, 1, "crashed with signal 11 (Segmentation fault) during processReplacing"},
      {hostilePlugin("hangInEntry"),
       {"--timeout", "1"},
       1,
       "drumrender: the plug-in did not answer within 1 s during VSTPluginMain; stopped it"},
      {hostilePlugin("hangInOpcode"), {"--timeout", "1"}, 1, "did not answer within 1 s during effSetSampleRate"},
      {hostilePlugin("exitInOpcode"), {}, 1, "drumrender: the plug-in ended the process (status 0) during effOpen"},
      // Texts are not what drumrender needs: the render goes ahead.
      {hostilePlugin("longTexts"), {}, 0, ""},
  };
  for (const ToolCase& c : damagedCopies()) cases.push_back(c);
  for (const ToolCase& c : cases) {
    // The output is removed before each run, so its existence afterwards shows that this run wrote
    // it.
    const fs::path out = dir / "out.wav";
    fs::remove(out);
    std::vector<std::string> args = {"--plugin", c.plugin, "--out", out.string(), "--tail", "0.1"};
    // The case's own options follow the fixed ones.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult result = run(DRUMRENDER_PATH, args);
    expectOutcome(c, result);
    if (c.exitCode == 0) {
      EXPECT_TRUE(fs::exists(out)) << result.out;
    }
  }
}
#endif

}  // namespace
}  // namespace hostile_test
