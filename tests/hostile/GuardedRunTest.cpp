// GuardedRun: work in a child process, its result passed on, a crash or a
// call into a plug-in that never returns reported with the call's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "GuardedRun.h"
#include "HostilePaths.h"
#include "PluginHost.h"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;
using Ending = GuardedRun::Outcome::Ending;

// Loads a hostile plug-in in the child and starts it as a host would.
int startHostile(const char* behaviour) {
  // Exit code 3 means the load failed, which keeps it apart from a run that loaded and finished
  // (0); each hostile behaviour strikes at its own step: loading, start, or the single 64-frame
  // render.
  PluginHost host;
  if (host.load(hostilePlugin(behaviour)) != LoadStatus::loaded) return 3;
  host.start(44100.0f, 64);
  float left[64], right[64];
  host.renderStereo(left, right, 64);
  return 0;
}

TEST(GuardedRun, WorkRunsInAChildAndItsResultComesBack) {
  // The work returns 100 in this process, so the expected code only comes back if the work really
  // ran in a different process.
  const pid_t parent = ::getpid();
  for (int code : {0, 1, 7}) {
    // The limit is given in seconds, as the "0.5 s" in the hang messages shows.
    const GuardedRun::Outcome outcome = GuardedRun(5.0).run([&] { return ::getpid() != parent ? code : 100; });
    EXPECT_EQ(outcome.ending, Ending::exited);
    EXPECT_EQ(outcome.exitCode, code);
    EXPECT_EQ(outcome.message, "");
  }
}

// The message names the last call into the plug-in: "during" when the crash came inside it, "after
// ... returned" when it came after it, and "before any call" when no call had been made.
TEST(GuardedRun, CrashIsReportedWithTheCallItHappenedIn) {
  struct CrashCase {
    std::function<int()> work;
    const char* message;
  };
  const CrashCase cases[] = {
      {[] { return startHostile("crashInEntry"); },
       "the plug-in crashed with signal 11 (Segmentation fault) during VSTPluginMain"},
      {[] { return startHostile("crashInOpcode"); },
       "the plug-in crashed with signal 11 (Segmentation fault) during effSetSampleRate"},
      {[] { return startHostile("crashInProcess"); },
       "the plug-in crashed with signal 11 (Segmentation fault) during processReplacing"},
      {[] {
         PluginHost host;
         host.load(hostilePlugin("longTexts"));
         host.parameterName(1);
         // Raised after parameterName has returned, so the report says "after" and names the
         // parameter index.
         std::raise(SIGBUS);
         return 0;
       },
       "crashed with signal 7 (Bus error) after the plug-in's effGetParamName for parameter 1 returned"},
      {[] {
         // No plug-in is loaded here, so nothing has been called yet.
         std::raise(SIGILL);
         return 0;
       },
       "crashed with signal 4 (Illegal instruction) before any call into the plug-in"},
  };
  for (const CrashCase& c : cases) {
    const GuardedRun::Outcome outcome = GuardedRun(5.0).run(c.work);
    EXPECT_EQ(outcome.ending, Ending::crashed) << c.message;
    EXPECT_NE(outcome.signal, 0);
    EXPECT_EQ(outcome.message, c.message);
  }
}

// Exiting with status 0 is still a quit, not an exit: the work counts as finished only when it
// returns.
TEST(GuardedRun, ExitBeforeTheWorkIsDoneIsNoSuccess) {
  struct QuitCase {
    std::function<int()> work;
    int status;
    const char* message;
  };
  const QuitCase cases[] = {
      {[] { return startHostile("exitInOpcode"); }, 0, "the plug-in ended the process (status 0) during effOpen"},
      {[] {
         PluginHost host;
         host.load(hostilePlugin("longTexts"));
         // _Exit ends the process without running destructors, so the work never returns.
         std::_Exit(4);
         return 0;
       },
       4, "the process ended (status 4) after the plug-in's VSTPluginMain returned, before its work was done"},
      {[] {
         std::_Exit(0);
         return 0;
       },
       0, "the process ended (status 0) before its work was done"},
  };
  for (const QuitCase& c : cases) {
    const GuardedRun::Outcome outcome = GuardedRun(5.0).run(c.work);
    EXPECT_EQ(outcome.ending, Ending::quit) << c.message;
    EXPECT_EQ(outcome.exitCode, c.status);
    EXPECT_EQ(outcome.message, c.message);
  }
}

TEST(GuardedRun, CallThatDoesNotReturnIsStopped) {
  struct HangCase {
    const char* behaviour;
    const char* call;
  };
  for (const HangCase& c : {HangCase{"hangInEntry", "VSTPluginMain"}, HangCase{"hangInOpcode", "effSetSampleRate"}}) {
    // A hang in the entry point shows up during load, and a hang in an opcode shows up during
    // start.
    const GuardedRun::Outcome outcome = GuardedRun(0.5).run([&] { return startHostile(c.behaviour); });
    EXPECT_EQ(outcome.ending, Ending::hung) << c.behaviour;
    EXPECT_EQ(outcome.message,
              std::string("the plug-in did not answer within 0.5 s during ") + c.call + "; stopped it");
  }
}

// Runs well past the 0.5 s limit in total, but never stays inside one plug-in call that long.
TEST(GuardedRun, OnlyASingleCallIsTimed) {
  // Longer than the limit in all, but never inside one call for that long:
  // the tool's own work and a run of quick plug-in calls are not stopped.
  const GuardedRun::Outcome outcome = GuardedRun(0.5).run([] {
    // This sleep is outside any plug-in call, so it is not timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    PluginHost host;
    if (host.load(hostilePlugin("longTexts")) != LoadStatus::loaded) return 3;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < until) host.getParameter(0);
    return 5;
  });
  EXPECT_EQ(outcome.ending, Ending::exited) << outcome.message;
  EXPECT_EQ(outcome.exitCode, 5);
}

TEST(GuardedRun, UnfinishedOutputIsRemovedOnlyWhenTheChildFails) {
  // The process id in the name keeps runs in parallel processes from sharing a directory.
  const fs::path dir = fs::path(testing::TempDir()) / ("guarded-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path output = dir / "out.wav";
  struct OutputCase {
    const char* behaviour;
    Ending ending;
    bool kept;
  };
  const OutputCase cases[] = {
      {"longTexts", Ending::exited, true},
      {"crashInProcess", Ending::crashed, false},
      {"hangInOpcode", Ending::hung, false},
      {"exitInOpcode", Ending::quit, false},
  };
  for (const OutputCase& c : cases) {
    // Removed before each case, so whether the file exists afterwards reflects only that case.
    fs::remove(output);
    const GuardedRun::Outcome outcome = GuardedRun(0.5).run([&] {
      std::ofstream(output) << "RIFF";
      // Registered inside the child after the file is written; the file is removed only if the
      // child fails, and the message then names it.
      GuardedRun::removeOnFailure(output.string());
      return startHostile(c.behaviour);
    });
    EXPECT_EQ(outcome.ending, c.ending) << c.behaviour;
    // "longTexts" loads and runs through normally, so its file is kept.
    EXPECT_EQ(fs::exists(output), c.kept) << c.behaviour;
    if (!c.kept) {
      EXPECT_NE(outcome.message.find("(removed the unfinished " + output.string() + ")"), std::string::npos)
          << outcome.message;
    }
  }
  // Outside a guarded child the call does nothing.
  std::ofstream(output) << "RIFF";
  // Here in the parent, outside any guarded child, the call has no effect and the file stays.
  GuardedRun::removeOnFailure(output.string());
  EXPECT_TRUE(fs::exists(output));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hostile_test
