// Trommex and the host callback, both builds: what the entry point and
// effMainsChanged ask of the host, and how the answer to audioMasterVersion
// decides whether an effect is created.
#include "PluginTestSupport.h"

namespace plugin_test {
namespace {

// Holds no state of its own; each test makes its own host so it can set answers or clear the
// request log before or after loading.
class TrommexHostRequestTest : public testing::TestWithParam<TrommexBuild> {};

TEST_P(TrommexHostRequestTest, VersionAnswerOfZeroGivesNoEffect) {
  struct VersionCase {
    VstIntPtr answer;
    bool creates;
  };
  // Zero must stop the effect from being made, while both 1 and 2400 must create it.
  for (const VersionCase& c : {VersionCase{0, false}, VersionCase{1, true}, VersionCase{2400, true}}) {
    PluginHost host;
    host.setAnswer(audioMasterVersion, c.answer);
    const LoadStatus status = host.load(GetParam().path);
    EXPECT_EQ(status, c.creates ? LoadStatus::loaded : LoadStatus::nullEffect) << "answer " << c.answer;
    EXPECT_EQ(host.isOpen(), c.creates);
    // The question comes before any effect exists.
    const std::vector<HostRequest> requests = host.requests();
    // ASSERT stops the case before front() is read from an empty log.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().opcode, audioMasterVersion);
    // A null effect shows the version question came from the entry point, before any effect record
    // existed.
    EXPECT_EQ(requests.front().effect, nullptr);
    if (!c.creates) {
      EXPECT_NE(host.error().find("returned no effect"), std::string::npos) << host.error();
    }
  }
}

TEST_P(TrommexHostRequestTest, SwitchingOnAsksForMidiEveryTime) {
  auto host = loadPlugin(GetParam().path);
  host->open();
  host->setSampleRate(48000.0f);
  host->setBlockSize(256);
  // Clearing after setup leaves only what mainsChanged asks in the log, so the size check of 1
  // covers just that call.
  host->clearRequests();

  host->mainsChanged(true);
  std::vector<HostRequest> requests = host->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].opcode, audioMasterWantMidi);
  EXPECT_EQ(requests[0].value, 1);
  EXPECT_EQ(requests[0].effect, host->effect());

  host->mainsChanged(false);
  // countRequests counts over the whole log since the clear: 1 after switching off means off asked
  // nothing, and 2 after switching on again means each switch-on asks anew.
  EXPECT_EQ(host->countRequests(audioMasterWantMidi), 1) << "switching off asks nothing";
  host->mainsChanged(true);
  EXPECT_EQ(host->countRequests(audioMasterWantMidi), 2);
}

TEST_P(TrommexHostRequestTest, HostParameterChangesAreNotReportedBack) {
  auto host = loadPlugin(GetParam().path);
  host->clearRequests();
  host->setParameter(0, 0.5f);
  // Writes back the plug-in's own current chunk, so the chunk path is exercised without building
  // one by hand.
  host->setChunk(host->getChunk(false), false);
  EXPECT_EQ(host->countRequests(audioMasterAutomate), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, TrommexHostRequestTest, testing::Values(perNoteBuild(), fixedNoteBuild()), buildName);

}  // namespace
}  // namespace plugin_test
