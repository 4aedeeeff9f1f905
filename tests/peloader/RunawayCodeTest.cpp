// Code that never returns: in a TLS callback, in DllMain, in the entry
// point, in the dispatcher or in processReplacing (dlls/peloop.c). Each run
// stops at its instruction budget with a message that gives the budget;
// the emulated process then refuses every later call, saying why; and the
// tools end with the message and a failure status, never hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "EmulatedPlugin.h"
#include "PeError.h"
#include "PeLoader.h"
#include "ToolRun.h"
#include "X86Machine.h"

namespace {

// The folder of the test DLLs, from the build's TEST_DLL_DIR definition; every test joins it with
// one file name.
const std::string kDlls = TEST_DLL_DIR;

// The words the machine's halt message must contain for a given budget, built from the number
// itself: a budget of 1000 gives "did not return within 1000 instructions".
std::string budgetText(uint64_t instructions) {
  return "did not return within " + std::to_string(instructions) + " instructions";
}

// The text for the default per-call budget, which start-up, the entry point and the dispatcher are
// held to; processReplacing gets renderBudget instead, so its test builds its own text.
const std::string kCallBudget = budgetText(X86Machine::kCallBudget);

// The message of the PeError that running f throws ("" when none).
template <typename F>
std::string errorOf(F f) {
  // Only PeError is caught: any other exception escapes and fails the test by itself, so a wrong
  // kind of error is never mistaken for a missing one.
  try {
    f();
  } catch (const PeError& e) {
    return e.what();
  }
  return "";
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A host callback that keeps nothing and answers every request with 0, since these tests look only
// at where the emulated code stops.
EmulatedPlugin::HostCallback silentHost() {
  return [](uint32_t, int32_t, int32_t, int32_t, uint32_t, float) { return 0; };
}

TEST(RunawayCodeTest, StartUpCodeThatNeverReturnsFailsTheLoad) {
  for (const char* name : {"pelooptls.dll", "peloopmain.dll"}) {
    SCOPED_TRACE(name);
    // A fresh loader for each DLL: after a halt the process refuses every call, so reusing one
    // loader would make the second DLL fail for the first one's reason.
    PeLoader loader;
    const std::string error = errorOf([&] { loader.load(kDlls + "/" + name); });
    EXPECT_TRUE(contains(error, std::string(name) + " failed to start: the emulated code " + kCallBudget)) << error;
    EXPECT_EQ(loader.findModule(name), nullptr);
    // The halt reason outlives the failed load; it is what every later refusal quotes.
    EXPECT_TRUE(contains(loader.machine().haltReason(), kCallBudget)) << loader.machine().haltReason();
    // The process was left inside that code: nothing else runs in it any more.
    const std::string next = errorOf([&] { loader.load(kDlls + "/pebasic.dll"); });
    // The refusal repeats the earlier budget message, so even a load of a well-behaved DLL names
    // what stopped the process.
    EXPECT_TRUE(contains(next, "takes no more calls: an earlier call " + kCallBudget)) << next;
  }
}

TEST(RunawayCodeTest, AnEntryPointThatNeverReturnsCreatesNoEffect) {
  PeLoader loader;
  LoadedModule& m = loader.load(kDlls + "/peloopentry.dll");
  const uint32_t entry = loader.exportAddress(m, "VSTPluginMain");
  ASSERT_NE(entry, 0u);
  // Constructing the plug-in calls the entry point, so the budget error leaves the constructor and
  // no plug-in object is left behind.
  const std::string error = errorOf([&] { EmulatedPlugin plugin(loader, entry, silentHost()); });
  EXPECT_TRUE(contains(error, "the emulated code " + kCallBudget)) << error;
  // A direct call of the same address, without any plug-in object, shows the refusal belongs to
  // the machine.
  const std::string again = errorOf([&] { loader.machine().call(entry, {0}); });
  EXPECT_TRUE(contains(again, "takes no more calls")) << again;
  // Unloading cannot run the detach calls; it says so and still frees the module.
  const std::string unload = errorOf([&] { loader.unload(m); });
  EXPECT_TRUE(contains(unload, "peloopentry.dll failed to detach")) << unload;
  // The module record is removed even though its detach could not run.
  EXPECT_EQ(loader.findModule("peloopentry.dll"), nullptr);
}

TEST(RunawayCodeTest, ADispatcherThatNeverReturnsLeavesThePluginRefusingCalls) {
  PeLoader loader;
  LoadedModule& m = loader.load(kDlls + "/peloop.dll");
  EmulatedPlugin plugin(loader, loader.exportAddress(m, "VSTPluginMain"), silentHost());
  ASSERT_TRUE(plugin.created());
  // These calls answer before the looping one, proving the plug-in worked until effGetParamName.
  EXPECT_EQ(plugin.dispatchText(effGetEffectName), "Looper");
  EXPECT_EQ(plugin.getParameter(0), 0.5f);

  const std::string error = errorOf([&] { plugin.dispatchText(effGetParamName, 0); });
  EXPECT_TRUE(contains(error, "the emulated code " + kCallBudget)) << error;
  std::vector<float> left(16), right(16);
  float* outputs[2] = {left.data(), right.data()};
  // Each way into the plug-in (parameter getter, dispatcher, audio callback) must be refused with
  // the earlier budget, not run again.
  for (auto [what, call] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
           {"getParameter", [&] { plugin.getParameter(0); }},
           {"effGetEffectName", [&] { plugin.dispatchText(effGetEffectName); }},
           {"processReplacing", [&] { plugin.processReplacing(nullptr, outputs, 16); }},
       }) {
    const std::string refused = errorOf(call);
    EXPECT_TRUE(contains(refused, "takes no more calls: an earlier call " + kCallBudget)) << what << ": " << refused;
  }
}

TEST(RunawayCodeTest, AProcessCallThatNeverReturnsStopsAtABudgetForItsLength) {
  uint64_t previous = 0;
  // renderBudget is checked to grow with the block and never fall below the call budget; each size
  // needs its own loader because the looping run ends the process.
  for (int32_t frames : {1, 64, 4096}) {
    SCOPED_TRACE(frames);
    const uint64_t budget = EmulatedPlugin::renderBudget(frames);
    EXPECT_GT(budget, previous) << "a longer block gets a larger budget";
    EXPECT_GE(budget, X86Machine::kCallBudget);
    previous = budget;
    PeLoader loader;
    LoadedModule& m = loader.load(kDlls + "/peloop.dll");
    EmulatedPlugin plugin(loader, loader.exportAddress(m, "VSTPluginMain"), silentHost());
    std::vector<float> left(static_cast<size_t>(frames)), right(left.size());
    float* outputs[2] = {left.data(), right.data()};
    const std::string error = errorOf([&] { plugin.processReplacing(nullptr, outputs, frames); });
    // The message names the render budget for this block length, not the call budget.
    EXPECT_TRUE(contains(error, "the emulated code " + budgetText(budget))) << error;
  }
}

#if defined(VSTINFO_PATH) || defined(DRUMRENDER_PATH)
void expectToolFails(const char* tool, const std::vector<std::string>& args, const std::string& expected) {
  // A folder of each tool's own: ctest runs the cases side by side.
  const std::filesystem::path scratch = std::filesystem::path(testing::TempDir()) /
                                        ("peloader-runaway-" + std::filesystem::path(tool).filename().string());
  std::filesystem::create_directories(scratch);
  // exited is false when the tool ended by a signal instead of returning a status.
  const plugin_test::RunResult run = plugin_test::runTool(tool, args, scratch);
  EXPECT_TRUE(run.exited) << tool << " ended by a signal";
  EXPECT_NE(run.exitCode, 0) << tool << " reported success";
  EXPECT_TRUE(contains(run.err, expected)) << tool << " said: " << run.err;
  // EXPECT failures don't return early, so the scratch folder is removed in every case.
  std::filesystem::remove_all(scratch);
}
#endif

#ifdef VSTINFO_PATH
TEST(RunawayCodeTest, VstinfoEndsWithTheMessage) {
  for (const char* name : {"pelooptls.dll", "peloopmain.dll", "peloopentry.dll", "peloop.dll"}) {
    SCOPED_TRACE(name);
    // One DLL for each place the code loops; each must end the tool with the call-budget message.
    expectToolFails(VSTINFO_PATH, {kDlls + "/" + name}, kCallBudget);
  }
}
#endif

#ifdef DRUMRENDER_PATH
TEST(RunawayCodeTest, DrumrenderEndsWithTheMessage) {
  const std::string out = testing::TempDir() + "/peloader-runaway.wav";
  // drumrender may meet the loop inside processReplacing, whose budget depends on the block, so
  // only the common start of the message is expected.
  expectToolFails(DRUMRENDER_PATH, {"--plugin", kDlls + "/peloop.dll", "--out", out}, "did not return within");
  // The output file may have been created before the loop was hit.
  std::filesystem::remove(out);
}
#endif

}  // namespace
