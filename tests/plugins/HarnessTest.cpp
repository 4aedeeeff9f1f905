// The harness itself: its error results for files that are not plug-ins,
// the event lists it builds, and its entry-point choice.
#include <cstddef>

#include "PluginTestSupport.h"

namespace plugin_test {
namespace {

TEST(HarnessLoad, FailuresAreReportedAsResultsWithTheReason) {
  struct FailureCase {
    const char* what;
    std::string path;
    LoadStatus status;
    const char* reason;
  };
  const FailureCase cases[] = {
      {"missing file", "/nonexistent/Trommex.so", LoadStatus::fileMissing, "no such file"},
      {"a directory", "/tmp", LoadStatus::fileMissing, "no such file"},
      {"not a library", SOURCE_FILE_PATH, LoadStatus::notLoadable, "cannot load library"},
      {"library without entry", NOT_A_PLUGIN_PATH, LoadStatus::noEntryPoint, "not a VST 2.4 plug-in"},
      {"entry returns null", NULL_EFFECT_PATH, LoadStatus::nullEffect, "returned no effect"},
  };
  for (const FailureCase& c : cases) {
    PluginHost host;
    EXPECT_EQ(host.load(c.path), c.status) << c.what;
    EXPECT_FALSE(host.isOpen()) << c.what;
    EXPECT_NE(host.error().find(c.reason), std::string::npos) << c.what << ": " << host.error();
    EXPECT_NE(host.error().find(c.path), std::string::npos) << c.what << ": " << host.error();
    // Typed calls on a host without an effect answer nothing and do nothing.
    EXPECT_EQ(host.dispatch(effGetVstVersion), 0);
    EXPECT_EQ(host.effectName(), "");
    EXPECT_TRUE(host.getChunk(false).empty());
    EXPECT_EQ(host.close(), 0);
  }
}

TEST(HarnessLoad, EntryPointIsVstPluginMainOrItsMainAlias) {
  PluginHost byDefault;
  ASSERT_EQ(byDefault.load(TROMMEX_PATH), LoadStatus::loaded);
  EXPECT_EQ(byDefault.library().entryName(), "VSTPluginMain");

  PluginHost byMain;
  ASSERT_EQ(byMain.load(TROMMEX_PATH, "main"), LoadStatus::loaded) << byMain.error();
  EXPECT_EQ(byMain.library().entryName(), "main");
  EXPECT_EQ(byMain.effect()->uniqueID, 0x0053696E);
  EXPECT_EQ(byMain.effectName(), "BRAKKUM");
  EXPECT_NE(byMain.effect(), byDefault.effect());
}

TEST(HarnessLoad, ReloadingClosesThePreviousEffect) {
  PluginHost host;
  ASSERT_EQ(host.load(TROMMEX_PATH), LoadStatus::loaded);
  ASSERT_EQ(host.load(TROMMEX_FIXED_PATH), LoadStatus::loaded);
  EXPECT_EQ(host.effect()->numParams, 104);
}

TEST(HarnessEvents, ListHoldsEveryEventWithItsSizeAndBytes) {
  for (int count : {0, 1, 2, 3, 40}) {
    std::vector<MidiMessage> messages;
    for (int i = 0; i < count; ++i) {
      messages.push_back({i * 7, static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i), 100});
    }
    MidiEventList list(messages);
    VstEvents* events = list.events();
    ASSERT_EQ(events->numEvents, count);
    for (int i = 0; i < count; ++i) {
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
      EXPECT_EQ(midi->type, kVstMidiType);
      EXPECT_EQ(midi->byteSize, 32);
      EXPECT_EQ(midi->deltaFrames, i * 7);
      EXPECT_EQ(static_cast<uint8_t>(midi->midiData[0]), 0x90 | (i % 16));
      EXPECT_EQ(midi->midiData[1], static_cast<char>(i));
      EXPECT_EQ(midi->midiData[2], 100);
      EXPECT_EQ(midi->midiData[3], 0);
      EXPECT_EQ(midi->noteLength, 0);
      EXPECT_EQ(midi->flags, 0);
    }
  }
}

TEST(HarnessAnswers, DefaultsAndSetAnswersReachThePlugIn) {
  // Trommex asks for the version only; the harness's own answering is seen
  // through what it records and returns for it.
  PluginHost host;
  host.setAnswer(audioMasterVersion, 7);
  ASSERT_EQ(host.load(TROMMEX_PATH), LoadStatus::loaded);
  host.clearAnswer(audioMasterVersion);
  std::vector<int> seen;
  host.setRequestObserver([&seen](const HostRequest& request) { seen.push_back(request.opcode); });
  host.mainsChanged(true);
  EXPECT_EQ(seen, std::vector<int>{audioMasterWantMidi});
  host.clearRequests();
  EXPECT_TRUE(host.requests().empty());
}

}  // namespace
}  // namespace plugin_test
