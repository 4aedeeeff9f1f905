// The harness in process against plug-ins that break the interface's rules
// and against damaged copies of a real library: every one is refused or
// answered with a noted issue, and the harness names each call it makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DamagedCopies.h"
#include "ElfImageCheck.h"
#include "HostilePaths.h"
#include "PluginCallWatch.h"
#include "PluginHost.h"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;

// Each case loads a plug-in built to break one rule of the effect record. It expects the refusal
// status and an error that names the field; for a count it also names the value seen and the range
// allowed, e.g. numOutputs at 2147483647 against 0 to 64.
TEST(HostileRecord, RefusedWithTheFieldAndItsValue) {
  struct RecordCase {
    const char* behaviour;
    LoadStatus status;
    const char* message;
  };
  const RecordCase cases[] = {
      {"nullDispatcher", LoadStatus::badRecord, "the effect record is unusable: dispatcher is null"},
      {"nullGetParameter", LoadStatus::badRecord, "getParameter is null"},
      {"nullProcessReplacing", LoadStatus::badRecord, "processReplacing is null"},
      {"manyParameters", LoadStatus::badRecord, "numParams is 2147483647 (0 to 4096 allowed)"},
      {"manyPrograms", LoadStatus::badRecord, "numPrograms is 2147483647 (0 to 4096 allowed)"},
      {"manyOutputs", LoadStatus::badRecord, "numOutputs is 2147483647 (0 to 64 allowed)"},
      {"negativeInputs", LoadStatus::badRecord, "numInputs is -1 (0 to 64 allowed)"},
      {"wrongMagic", LoadStatus::badMagic, "wrong magic number (0x12345678, 0x56737450 expected)"},
  };
  // A fresh host per case, so no earlier refusal can leave an open state or error text behind for
  // the next case.
  for (const RecordCase& c : cases) {
    PluginHost host;
    EXPECT_EQ(host.load(hostilePlugin(c.behaviour)), c.status) << c.behaviour;
    EXPECT_FALSE(host.isOpen()) << c.behaviour;
    // The message only has to contain the expected text, so the harness may put a prefix such as
    // "the effect record is unusable: " in front of the field.
    EXPECT_NE(host.error().find(c.message), std::string::npos) << c.behaviour << ": " << host.error();
    // Nothing reaches the refused record.
    EXPECT_EQ(host.dispatch(effGetVstVersion), 0);
    // After a refusal the host must answer every call itself: dispatch 0, getParameter 0.0f and
    // close 0. It never reaches the record, whose pointers are null in some of these cases.
    EXPECT_EQ(host.getParameter(0), 0.0f);
    // The buffers start uninitialised, so a zero in the last frame can only come from renderStereo
    // writing silence itself while nothing is open.
    float left[4], right[4];
    host.renderStereo(left, right, 4);
    EXPECT_EQ(left[3], 0.0f);
    EXPECT_EQ(host.close(), 0);
  }
}

// One text call of the harness and how its messages name it.
struct TextCall {
  // The call's name as the harness spells it in issue messages, with the parameter or program
  // index where the call takes one.
  const char* name;
  std::function<std::string(PluginHost&)> call;
  // The number of characters the interface allows for this text; the long-text issue message
  // quotes it.
  size_t limit;
};

// The names and limits here must match the harness's wording exactly, because the tests compare
// whole messages.
std::vector<TextCall> textCalls() {
  return {
      {"effGetEffectName", [](PluginHost& h) { return h.effectName(); }, 32},
      {"effGetVendorString", [](PluginHost& h) { return h.vendorString(); }, 64},
      {"effGetProductString", [](PluginHost& h) { return h.productString(); }, 64},
      {"effGetParamName for parameter 1", [](PluginHost& h) { return h.parameterName(1); }, 8},
      {"effGetParamLabel for parameter 0", [](PluginHost& h) { return h.parameterLabel(0); }, 8},
      {"effGetParamDisplay for parameter 0", [](PluginHost& h) { return h.parameterDisplay(0); }, 8},
      {"effGetProgramName", [](PluginHost& h) { return h.programName(); }, 24},
      {"effGetProgramNameIndexed for program 0", [](PluginHost& h) { return h.programNameIndexed(0); }, 24},
  };
}

// The longTexts plug-in writes 600 characters and a terminator, which fits the harness's 1024-byte
// buffer. So each text comes back whole, and one issue that is not ignored notes that it is longer
// than the interface allows.
TEST(HostileTexts, LongerThanTheInterfaceAllowsAreKeptAndNoted) {
  PluginHost host;
  ASSERT_EQ(host.load(hostilePlugin("longTexts")), LoadStatus::loaded) << host.error();
  for (const TextCall& c : textCalls()) {
    // The list is cleared before each call, so it holds only this call's issue and the count of
    // one is exact.
    host.clearAnswerIssues();
    const std::string text = c.call(host);
    EXPECT_EQ(text.size(), 600u) << c.name;
    const std::vector<AnswerIssue> issues = host.answerIssues();
    ASSERT_EQ(issues.size(), 1u) << c.name;
    EXPECT_FALSE(issues[0].ignored);
    EXPECT_EQ(issues[0].message,
              std::string(c.name) + " answered 600 characters, the interface allows " + std::to_string(c.limit));
  }
  // None of the eight issues was marked ignored, so the ignored count stays zero over the whole
  // loop.
  EXPECT_EQ(host.ignoredAnswerCount(), 0u);
}

TEST(HostileTexts, PastTheBufferAreIgnoredAndNoted) {
  PluginHost host;
  ASSERT_EQ(host.load(hostilePlugin("overrunTexts")), LoadStatus::loaded) << host.error();
  bool ok = true;
  // The plug-in returns 1 for effGetProgramNameIndexed. Throwing the overrun text away does not
  // turn that answer into a failure.
  EXPECT_EQ(host.programNameIndexed(0, &ok), "");
  EXPECT_TRUE(ok) << "the dispatcher's answer still counts";
  host.clearAnswerIssues();
  for (const TextCall& c : textCalls()) {
    host.clearAnswerIssues();
    EXPECT_EQ(c.call(host), "") << c.name;
    const std::vector<AnswerIssue> issues = host.answerIssues();
    ASSERT_EQ(issues.size(), 1u) << c.name;
    EXPECT_TRUE(issues[0].ignored);
    // 1500 characters plus the terminator make 1501 bytes, past the 1024-byte buffer the harness
    // hands out.
    EXPECT_EQ(issues[0].message,
              std::string(c.name) + " wrote at least 1501 bytes into a 1024-byte text buffer; the text is ignored");
    // Expecting 1 on every pass requires clearAnswerIssues to reset the ignored count as well as
    // the list.
    EXPECT_EQ(host.ignoredAnswerCount(), 1u);
  }
}

// Only kKeptIssues issues are stored, but every issue is counted. With kKeptIssues + 44 calls the
// list is capped, while answerIssueCount reports all of them.
TEST(HostileTexts, IssuesBeyondTheKeptOnesAreCounted) {
  PluginHost host;
  ASSERT_EQ(host.load(hostilePlugin("longTexts")), LoadStatus::loaded) << host.error();
  const size_t calls = PluginHost::kKeptIssues + 44;
  // parameterName(0) returns the 600-character text each time, so each call adds exactly one
  // issue.
  for (size_t i = 0; i < calls; ++i) host.parameterName(0);
  EXPECT_EQ(host.answerIssues().size(), PluginHost::kKeptIssues);
  EXPECT_EQ(host.answerIssueCount(), calls);
  // A new load starts a new list.
  ASSERT_EQ(host.load(hostilePlugin("longTexts")), LoadStatus::loaded);
  EXPECT_EQ(host.answerIssueCount(), 0u);
}

// hugeChunk answers INT32_MAX bytes, beyond the 16 MiB the harness takes. chunkWithoutData answers
// 8 bytes with a null pointer. Both give an empty chunk and one ignored issue; longTexts is the
// control, whose 8-byte chunk comes back intact.
TEST(HostileChunks, SizeOutOfRangeOrMissingDataIsIgnored) {
  struct ChunkCase {
    const char* behaviour;
    const char* message;  // empty: the chunk is taken without an issue
  };
  const ChunkCase cases[] = {
      {"hugeChunk",
       "effGetChunk (bank) answered a size of 2147483647 bytes (0 to 16777216 taken); the chunk is ignored"},
      {"chunkWithoutData", "effGetChunk (bank) answered 8 bytes but no data; the chunk is ignored"},
      {"longTexts", ""},
  };
  for (const ChunkCase& c : cases) {
    PluginHost host;
    ASSERT_EQ(host.load(hostilePlugin(c.behaviour)), LoadStatus::loaded) << host.error();
    // false asks for the bank chunk, which is why the expected messages say "(bank)".
    const std::vector<uint8_t> chunk = host.getChunk(false);
    const std::vector<AnswerIssue> issues = host.answerIssues();
    if (*c.message) {
      EXPECT_TRUE(chunk.empty()) << c.behaviour;
      ASSERT_EQ(issues.size(), 1u) << c.behaviour;
      EXPECT_TRUE(issues[0].ignored);
      EXPECT_EQ(issues[0].message, c.message);
    } else {
      // These are the plug-in's own bytes 1 to 8, so the harness followed the answered pointer for
      // the answered size.
      EXPECT_EQ(chunk, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
      EXPECT_TRUE(issues.empty());
    }
  }
}

// The installed watch sees each plug-in call the harness makes: how many calls were started,
// whether one is running, and the last call's name.
TEST(HostileCallWatch, NamesEveryCallAndSeesWhenOneRuns) {
  PluginCallWatch watch;
  PluginCallWatch::install(&watch);
  PluginHost host;
  std::vector<std::string> seenInside;
  // The observer runs when the plug-in calls back into the host. Recording inCall there shows the
  // watch marks a call as running while plug-in code executes.
  host.setRequestObserver([&](const HostRequest&) {
    seenInside.push_back(std::string(watch.inCall() ? "in " : "out ") + watch.lastCall());
  });
  ASSERT_EQ(host.load(hostilePlugin("longTexts")), LoadStatus::loaded) << host.error();
  // After load the last named call is the entry point, so load makes no other watched call after
  // it.
  EXPECT_EQ(watch.lastCall(), "VSTPluginMain");
  // The entry point asks for the host's version while it runs.
  EXPECT_EQ(seenInside, std::vector<std::string>{"in VSTPluginMain"});

  struct Step {
    std::function<void()> call;
    const char* named;
  };
  // Each step makes exactly one plug-in call. The names show how the harness writes indices,
  // quoted canDo strings and unknown opcodes.
  const Step steps[] = {
      {[&] { host.parameterDisplay(1); }, "effGetParamDisplay for parameter 1"},
      {[&] { host.setParameter(1, 0.5f); }, "setParameter for parameter 1"},
      {[&] { host.getParameter(0); }, "getParameter for parameter 0"},
      {[&] { host.canDo("receiveVstEvents"); }, "effCanDo \"receiveVstEvents\""},
      {[&] { host.setProgram(0); }, "effSetProgram to program 0"},
      {[&] { host.programNameIndexed(3); }, "effGetProgramNameIndexed for program 3"},
      {[&] { host.dispatch(effGetTailSize); }, "effGetTailSize"},
      {[&] { host.dispatch(1234); }, "opcode 1234"},
      {[&] {
         float left[8], right[8];
         host.renderStereo(left, right, 8);
       },
       "processReplacing"},
      {[&] { host.close(); }, "effClose"},
  };
  // For every step: one call started, none still running afterwards, and the last name matches.
  for (const Step& step : steps) {
    const uint32_t before = watch.callsStarted();
    step.call();
    EXPECT_EQ(watch.callsStarted(), before + 1) << step.named;
    EXPECT_FALSE(watch.inCall()) << step.named;
    EXPECT_EQ(watch.lastCall(), step.named);
  }
  // Passing nullptr uninstalls the watch; otherwise the next load would add at least the entry
  // point call to its count.
  PluginCallWatch::install(nullptr);
  const uint32_t calls = watch.callsStarted();
  ASSERT_EQ(host.load(hostilePlugin("longTexts")), LoadStatus::loaded);
  EXPECT_EQ(watch.callsStarted(), calls) << "an uninstalled watch sees nothing";
}

// Each test gets a folder under gtest's temp dir, named by process id, so separate test processes
// do not share files; it is removed with every damaged copy in it.
class DamagedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("damaged-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// A damaged copy must be refused with notLoadable and the damage table's message. A copy written
// the same way but undamaged loads, so only the damage decides the outcome.
TEST_F(DamagedLibrary, RefusedBeforeTheSystemLoaderMapsIt) {
  const Bytes original = readBytes(TROMMEX_PATH);
  // The image must be larger than a 64-bit ELF header, so the damages have header bytes to change.
  ASSERT_GT(original.size(), sizeof(Elf64_Ehdr));
  // The copy as made loads: each refusal below is the damage's doing.
  const fs::path intact = dir / "Intact.so";
  writeBytes(intact, original);
  // An empty problem text means the checker finds nothing wrong with the undamaged copy.
  EXPECT_EQ(ElfImageCheck::problemWith(intact), "");
  {
    PluginHost host;
    EXPECT_EQ(host.load(intact), LoadStatus::loaded) << host.error();
  }
  for (const Damage& damage : damages()) {
    Bytes image = original;
    damage.apply(image);
    // A damage that left the bytes unchanged would test nothing, so that counts as a failure here.
    ASSERT_NE(image, original) << damage.name;
    const fs::path path = dir / (std::string(damage.name) + ".so");
    writeBytes(path, image);
    PluginHost host;
    EXPECT_EQ(host.load(path), LoadStatus::notLoadable) << damage.name;
    // Every refusal carries the common "cannot load library (" prefix as well as the damage's own
    // message.
    EXPECT_NE(host.error().find(std::string("cannot load library (")), std::string::npos) << host.error();
    EXPECT_NE(host.error().find(damage.message), std::string::npos) << damage.name << ": " << host.error();
  }
}

}  // namespace
}  // namespace hostile_test
