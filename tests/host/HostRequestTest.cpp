// Requests the plug-in sends to the host: opcode, argument placement, what
// the wrapper makes of the answer, and what it gives without a host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProbeEffect.h"

namespace {

// The recorders are shared static state, so each test clears them before it starts.
class HostRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingHost::reset();
    Lifetimes::destroyed.clear();
  }
};

// Stand-in records the wrappers only pass along.
char taskBlock[16];
char fileBlock[16];
char textBlock[64];
char windowBlock[16];
// Only addresses are compared, so the blocks' contents are never read. kWindow and kSelector share
// windowBlock, which is why the table's ptr column can list the raw block for both.
auto* const kTask = reinterpret_cast<VstOfflineTask*>(taskBlock);
auto* const kFiles = reinterpret_cast<VstAudioFile*>(fileBlock);
auto* const kSelector = reinterpret_cast<VstFileSelect*>(windowBlock);
void* const kWindow = windowBlock;

// Answer means that the wrapper returns the host's reply unchanged. NonZero means that it returns
// 1 for any nonzero reply and 0 otherwise. None marks a void wrapper whose lambda yields 0 through
// the comma operator, so its result is not checked.
enum class Result { Answer, NonZero, None };

// A table row names a wrapper, calls it on an effect, and lists the exact opcode, index, value,
// ptr and opt the host callback must receive. It also gives how the reply converts and what the
// wrapper returns with a null host.
struct Wrapper {
  const char* name;
  VstIntPtr (*call)(BareEffect&);
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;
  float opt;
  Result result;
  VstIntPtr withoutHost;
};

// Pointer-returning wrappers are converted to an integer so they can share the Answer check; for
// example, a host reply of 2400 must come back as a pointer whose integer value is 2400.
VstIntPtr asInt(const void* p) {
  return reinterpret_cast<VstIntPtr>(p);
}

// The table is built once on first use and shared by both table-driven tests.
const std::vector<Wrapper>& wrappers() {
  // Rows fix where the arguments land. sizeWindow(640, 480) sends index 640 and value 480.
  // offlineStart(kFiles, 2, 3) sends index 3 and value 2. offlineRead sends index 1 for true and 0
  // for false. beginEdit and endEdit put the parameter in index. setOutputSamplerate puts the rate
  // in opt.
  static const std::vector<Wrapper> table = {
      {"getCurrentUniqueId", [](BareEffect& e) -> VstIntPtr { return e.getCurrentUniqueId(); }, 2, 0, 0, nullptr, 0,
       Result::Answer, 0},
      {"masterIdle", [](BareEffect& e) -> VstIntPtr { return e.masterIdle(), 0; }, 3, 0, 0, nullptr, 0, Result::None,
       0},
      {"wantEvents", [](BareEffect& e) -> VstIntPtr { return e.wantEvents(5), 0; }, 6, 0, 5, nullptr, 0, Result::None,
       0},
      {"getTimeInfo", [](BareEffect& e) { return asInt(e.getTimeInfo(0x200)); }, 7, 0, 0x200, nullptr, 0,
       Result::Answer, 0},
      {"tempoAt", [](BareEffect& e) -> VstIntPtr { return e.tempoAt(96); }, 10, 0, 96, nullptr, 0, Result::Answer, 0},
      {"getNumAutomatableParameters", [](BareEffect& e) -> VstIntPtr { return e.getNumAutomatableParameters(); }, 11, 0,
       0, nullptr, 0, Result::Answer, 0},
      {"getParameterQuantization", [](BareEffect& e) -> VstIntPtr { return e.getParameterQuantization(); }, 12, 0, 0,
       nullptr, 0, Result::Answer, 0},
      {"ioChanged", [](BareEffect& e) -> VstIntPtr { return e.ioChanged(); }, 13, 0, 0, nullptr, 0, Result::NonZero, 0},
      {"needIdle", [](BareEffect& e) -> VstIntPtr { return e.needIdle(); }, 14, 0, 0, nullptr, 0, Result::NonZero, 0},
      {"sizeWindow", [](BareEffect& e) -> VstIntPtr { return e.sizeWindow(640, 480); }, 15, 640, 480, nullptr, 0,
       Result::NonZero, 0},
      {"getInputLatency", [](BareEffect& e) -> VstIntPtr { return e.getInputLatency(); }, 18, 0, 0, nullptr, 0,
       Result::Answer, 0},
      {"getOutputLatency", [](BareEffect& e) -> VstIntPtr { return e.getOutputLatency(); }, 19, 0, 0, nullptr, 0,
       Result::Answer, 0},
      {"getPreviousPlug", [](BareEffect& e) { return asInt(e.getPreviousPlug(3)); }, 20, 0, 0, nullptr, 0,
       Result::Answer, 0},
      {"getNextPlug", [](BareEffect& e) { return asInt(e.getNextPlug(4)); }, 21, 0, 0, nullptr, 0, Result::Answer, 0},
      {"willProcessReplacing", [](BareEffect& e) -> VstIntPtr { return e.willProcessReplacing(); }, 22, 0, 0, nullptr,
       0, Result::Answer, 0},
      {"getCurrentProcessLevel", [](BareEffect& e) -> VstIntPtr { return e.getCurrentProcessLevel(); }, 23, 0, 0,
       nullptr, 0, Result::Answer, 0},
      {"getAutomationState", [](BareEffect& e) -> VstIntPtr { return e.getAutomationState(); }, 24, 0, 0, nullptr, 0,
       Result::Answer, 0},
      {"offlineStart", [](BareEffect& e) -> VstIntPtr { return e.offlineStart(kFiles, 2, 3); }, 25, 3, 2, fileBlock, 0,
       Result::NonZero, 0},
      {"offlineRead", [](BareEffect& e) -> VstIntPtr { return e.offlineRead(kTask, 6, true); }, 26, 1, 6, taskBlock, 0,
       Result::NonZero, 0},
      {"offlineRead (destination)", [](BareEffect& e) -> VstIntPtr { return e.offlineRead(kTask, 6, false); }, 26, 0, 6,
       taskBlock, 0, Result::NonZero, 0},
      {"offlineWrite", [](BareEffect& e) -> VstIntPtr { return e.offlineWrite(kTask, 7); }, 27, 0, 7, taskBlock, 0,
       Result::NonZero, 0},
      {"offlineGetCurrentPass", [](BareEffect& e) -> VstIntPtr { return e.offlineGetCurrentPass(); }, 28, 0, 0, nullptr,
       0, Result::NonZero, 0},
      {"offlineGetCurrentMetaPass", [](BareEffect& e) -> VstIntPtr { return e.offlineGetCurrentMetaPass(); }, 29, 0, 0,
       nullptr, 0, Result::NonZero, 0},
      {"setOutputSamplerate", [](BareEffect& e) -> VstIntPtr { return e.setOutputSamplerate(48000.0f), 0; }, 30, 0, 0,
       nullptr, 48000.0f, Result::None, 0},
      {"getOutputSpeakerArrangement", [](BareEffect& e) { return asInt(e.getOutputSpeakerArrangement()); }, 31, 0, 0,
       nullptr, 0, Result::Answer, 0},
      {"getHostVendorString", [](BareEffect& e) -> VstIntPtr { return e.getHostVendorString(textBlock); }, 32, 0, 0,
       textBlock, 0, Result::NonZero, 0},
      {"getHostProductString", [](BareEffect& e) -> VstIntPtr { return e.getHostProductString(textBlock); }, 33, 0, 0,
       textBlock, 0, Result::NonZero, 0},
      {"getHostVendorVersion", [](BareEffect& e) -> VstIntPtr { return e.getHostVendorVersion(); }, 34, 0, 0, nullptr,
       0, Result::Answer, 0},
      {"hostVendorSpecific", [](BareEffect& e) { return e.hostVendorSpecific(4, 5, kWindow, 0.5f); }, 35, 4, 5, kWindow,
       0.5f, Result::Answer, 0},
      {"canHostDo", [](BareEffect& e) -> VstIntPtr { return e.canHostDo(textBlock); }, 37, 0, 0, textBlock, 0,
       Result::NonZero, 0},
      {"getHostLanguage", [](BareEffect& e) -> VstIntPtr { return e.getHostLanguage(); }, 38, 0, 0, nullptr, 0,
       Result::Answer, 0},
      {"openWindow", [](BareEffect& e) { return asInt(e.openWindow(kWindow)); }, 39, 0, 0, kWindow, 0, Result::Answer,
       0},
      {"closeWindow", [](BareEffect& e) -> VstIntPtr { return e.closeWindow(kWindow); }, 40, 0, 0, kWindow, 0,
       Result::NonZero, 0},
      {"getDirectory", [](BareEffect& e) { return asInt(e.getDirectory()); }, 41, 0, 0, nullptr, 0, Result::Answer, 0},
      {"updateDisplay", [](BareEffect& e) -> VstIntPtr { return e.updateDisplay(); }, 42, 0, 0, nullptr, 0,
       Result::NonZero, 0},
      {"beginEdit", [](BareEffect& e) -> VstIntPtr { return e.beginEdit(9); }, 43, 9, 0, nullptr, 0, Result::NonZero,
       0},
      {"endEdit", [](BareEffect& e) -> VstIntPtr { return e.endEdit(9); }, 44, 9, 0, nullptr, 0, Result::NonZero, 0},
      {"openFileSelector", [](BareEffect& e) -> VstIntPtr { return e.openFileSelector(kSelector); }, 45, 0, 0,
       windowBlock, 0, Result::NonZero, 0},
      {"closeFileSelector", [](BareEffect& e) -> VstIntPtr { return e.closeFileSelector(kSelector); }, 46, 0, 0,
       windowBlock, 0, Result::NonZero, 0},
      {"getChunkFile", [](BareEffect& e) -> VstIntPtr { return e.getChunkFile(textBlock); }, 48, 0, 0, textBlock, 0,
       Result::NonZero, 0},
      {"getInputSpeakerArrangement", [](BareEffect& e) { return asInt(e.getInputSpeakerArrangement()); }, 49, 0, 0,
       nullptr, 0, Result::Answer, 0},
  };
  return table;
}

// Each wrapper is tried against four host replies, 0, 1, -1 and 2400. A fresh effect and a reset
// host leave exactly one recorded call. For example, ioChanged with a reply of -1 must return 1,
// while tempoAt returns -1.
TEST_F(HostRequestTest, EachWrapperSendsItsOpcodeAndArgumentsAndConvertsTheAnswer) {
  for (const Wrapper& w : wrappers()) {
    for (VstIntPtr answer : {VstIntPtr{0}, VstIntPtr{1}, VstIntPtr{-1}, VstIntPtr{2400}}) {
      SCOPED_TRACE(std::string(w.name) + ", host answers " + std::to_string(answer));
      RecordingHost::reset();
      RecordingHost::answer = answer;
      BareEffect effect(RecordingHost::callback);
      const VstIntPtr result = w.call(effect);
      ASSERT_EQ(RecordingHost::calls.size(), 1u);
      const HostCall& c = RecordingHost::calls[0];
      // The host must be handed the record's address as the effect argument, not the C++ object's.
      EXPECT_EQ(c.effect, &effect.record());
      EXPECT_EQ(c.opcode, w.opcode);
      EXPECT_EQ(c.index, w.index);
      EXPECT_EQ(c.value, w.value);
      EXPECT_EQ(c.ptr, w.ptr);
      EXPECT_EQ(c.opt, w.opt);
      switch (w.result) {
        case Result::Answer:
          EXPECT_EQ(result, answer);
          break;
        case Result::NonZero:
          EXPECT_EQ(result, answer != 0 ? 1 : 0);
          break;
        case Result::None:
          break;
      }
    }
  }
}

// A BareEffect built with a null host must not reach the recorder at all. Every wrapper must
// return its table default, which is 0 in each row. The other queries fall back to version 1,
// connected pins, 44100 and 1024.
TEST_F(HostRequestTest, WithoutAHostEveryWrapperSendsNothingAndAnswersItsDefault) {
  for (const Wrapper& w : wrappers()) {
    SCOPED_TRACE(w.name);
    BareEffect effect(nullptr);
    EXPECT_EQ(w.call(effect), w.withoutHost);
  }
  BareEffect effect(nullptr);
  EXPECT_EQ(effect.getMasterVersion(), 1);
  EXPECT_TRUE(effect.isInputConnected(0));
  EXPECT_TRUE(effect.isOutputConnected(1));
  EXPECT_EQ(effect.updateSampleRate(), 44100.0);
  EXPECT_EQ(effect.updateBlockSize(), 1024);
  EXPECT_TRUE(RecordingHost::calls.empty());
}

// A host reply of 0 becomes version 1; any other reply in the cases, including 1 and 2, passes
// through unchanged.
TEST_F(HostRequestTest, MasterVersionIsOneWhenTheHostAnswersZero) {
  const std::pair<VstIntPtr, VstInt32> cases[] = {{0, 1}, {2400, 2400}, {1, 1}, {2, 2}};
  for (auto [answer, version] : cases) {
    RecordingHost::reset();
    RecordingHost::answer = answer;
    BareEffect effect(RecordingHost::callback);
    EXPECT_EQ(effect.getMasterVersion(), version) << "host answers " << answer;
    ASSERT_EQ(RecordingHost::calls.size(), 1u);
    EXPECT_EQ(RecordingHost::calls[0].opcode, audioMasterVersion);
  }
}

// A reply of 0 means connected and any nonzero reply means not connected. The pin number goes in
// index, and value is 0 for an input and 1 for an output.
TEST_F(HostRequestTest, PinConnectedAnswersTrueWhenTheHostAnswersZero) {
  const std::pair<VstIntPtr, bool> cases[] = {{0, true}, {1, false}, {-1, false}};
  for (auto [answer, connected] : cases) {
    SCOPED_TRACE("host answers " + std::to_string(answer));
    RecordingHost::reset();
    RecordingHost::answer = answer;
    BareEffect effect(RecordingHost::callback);
    EXPECT_EQ(effect.isInputConnected(3), connected);
    EXPECT_EQ(effect.isOutputConnected(4), connected);
    ASSERT_EQ(RecordingHost::calls.size(), 2u);
    EXPECT_EQ(RecordingHost::calls[0].opcode, audioMasterPinConnected);
    EXPECT_EQ(RecordingHost::calls[0].index, 3);
    EXPECT_EQ(RecordingHost::calls[0].value, 0);
    EXPECT_EQ(RecordingHost::calls[1].opcode, audioMasterPinConnected);
    EXPECT_EQ(RecordingHost::calls[1].index, 4);
    EXPECT_EQ(RecordingHost::calls[1].value, 1);
  }
}

// setSampleRate makes no host call, as the single recorded call shows. A positive reply replaces
// the stored 22050. A reply of 0 or -1 keeps 22050, and that kept rate is both returned and
// stored.
TEST_F(HostRequestTest, UpdateSampleRateStoresOnlyAPositiveAnswer) {
  const std::pair<VstIntPtr, float> cases[] = {{44100, 44100.0f}, {0, 22050.0f}, {-1, 22050.0f}, {96000, 96000.0f}};
  for (auto [answer, expected] : cases) {
    SCOPED_TRACE("host answers " + std::to_string(answer));
    RecordingHost::reset();
    RecordingHost::answer = answer;
    BareEffect effect(RecordingHost::callback);
    effect.setSampleRate(22050.0f);
    EXPECT_EQ(effect.updateSampleRate(), static_cast<double>(expected));
    EXPECT_EQ(effect.sampleRateField(), expected);
    ASSERT_EQ(RecordingHost::calls.size(), 1u);
    EXPECT_EQ(RecordingHost::calls[0].opcode, audioMasterGetSampleRate);
  }
}

// With a non-positive reply, the constructor's 1024 stays in place and is returned; a reply of 256
// replaces it.
TEST_F(HostRequestTest, UpdateBlockSizeStoresOnlyAPositiveAnswer) {
  const std::pair<VstIntPtr, VstInt32> cases[] = {{256, 256}, {0, 1024}, {-1, 1024}};
  for (auto [answer, expected] : cases) {
    SCOPED_TRACE("host answers " + std::to_string(answer));
    RecordingHost::reset();
    RecordingHost::answer = answer;
    BareEffect effect(RecordingHost::callback);
    EXPECT_EQ(effect.updateBlockSize(), expected);
    EXPECT_EQ(effect.blockSizeField(), expected);
    ASSERT_EQ(RecordingHost::calls.size(), 1u);
    EXPECT_EQ(RecordingHost::calls[0].opcode, audioMasterGetBlockSize);
  }
}

// A null selector or path makes the wrapper return false before calling the host, even though the
// host would answer 1.
TEST_F(HostRequestTest, NullSelectorOrPathSendsNothing) {
  RecordingHost::answer = 1;
  BareEffect effect(RecordingHost::callback);
  EXPECT_FALSE(effect.openFileSelector(nullptr));
  EXPECT_FALSE(effect.closeFileSelector(nullptr));
  EXPECT_FALSE(effect.getChunkFile(nullptr));
  EXPECT_TRUE(RecordingHost::calls.empty());
}

// setParameterAutomated first stores through setParameter, then sends audioMasterAutomate with the
// parameter in index and the value in opt.
TEST_F(HostRequestTest, SetParameterAutomatedStoresFirstThenTellsTheHost) {
  RecordingHost::answer = 0;
  ProbeEffect effect(RecordingHost::callback);
  effect.setParameterAutomated(7, 0.625f);
  ASSERT_EQ(effect.calls.size(), 1u);
  EXPECT_EQ(effect.calls[0].name, "setParameter");
  EXPECT_EQ(effect.calls[0].ints, std::vector<VstIntPtr>{7});
  EXPECT_EQ(effect.calls[0].real, 0.625f);
  ASSERT_EQ(RecordingHost::calls.size(), 1u);
  const HostCall& c = RecordingHost::calls[0];
  EXPECT_EQ(c.opcode, audioMasterAutomate);
  EXPECT_EQ(c.index, 7);
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(c.ptr, nullptr);
  EXPECT_EQ(c.opt, 0.625f);
  // Comparing the order stamps of the probe call and the host call proves that the value was
  // stored before the host was told.
  EXPECT_LT(effect.calls[0].order, c.order);
}

// With a null host the value is still stored, and no automate request is recorded.
TEST_F(HostRequestTest, SetParameterAutomatedWithoutAHostStillStores) {
  ProbeEffect effect(nullptr);
  effect.setParameterAutomated(2, 0.5f);
  ASSERT_EQ(effect.calls.size(), 1u);
  EXPECT_EQ(effect.calls[0].name, "setParameter");
  EXPECT_EQ(effect.calls[0].real, 0.5f);
  EXPECT_TRUE(RecordingHost::calls.empty());
}

}  // namespace
