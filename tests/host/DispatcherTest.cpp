// Opcode dispatch: which operation each opcode reaches, how the arguments
// are placed, how the answer is converted, and the defaults of the base
// classes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ProbeEffect.h"

namespace {

// Every test records into RecordingHost and Lifetimes, which are reached through the class rather
// than an instance, so the fixture empties both before each test and no test sees calls left by
// another.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingHost::reset();
    Lifetimes::destroyed.clear();
  }
};

// Addresses the tests hand through ptr and value; never dereferenced by the
// probe.
char bufferA[128];
char bufferB[128];
// kPtr and kValuePtr point into two separate buffers, so a recorded pointer shows which argument
// it came from; for the speaker arrangement opcodes the value argument must come back as bufferB,
// ahead of kPtr.
void* const kPtr = bufferA;
const VstIntPtr kValuePtr = reinterpret_cast<VstIntPtr>(static_cast<void*>(bufferB));

// One dispatcher call and what it must produce: opcode through opt are the arguments handed in,
// operation is the name the probe must record first, ints, ptrs and real are the arguments that
// operation must receive in order, and answer is what the dispatcher must return.
struct Route {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;
  float opt;
  const char* operation;
  std::vector<VstIntPtr> ints;
  std::vector<const void*> ptrs;
  float real;
  VstIntPtr answer;
};

std::string describe(const Route& r) {
  return "opcode " + std::to_string(r.opcode) + " -> " + r.operation;
}

// The table also pins how arguments are reshaped on the way in: effGetChunk with index 7 records
// 1, a flag rather than the index; effSetChunk records the size from value before the flag from
// index; effMainsChanged suspends on value 0 and resumes on 5; effSetBypass with 2 passes 1;
// effGetProgramNameIndexed and effOfflineNotify record value before index.
TEST_F(DispatcherTest, EachOpcodeReachesItsOperationWithItsArguments) {
  const std::vector<Route> routes = {
      // basic interface
      {effOpen, 0, 0, nullptr, 0, "open", {}, {}, 0, 0},
      {effClose, 0, 0, nullptr, 0, "close", {}, {}, 0, 0},
      {effSetProgram, 0, 2, nullptr, 0, "setProgram", {2}, {}, 0, 0},
      {effGetProgram, 0, 0, nullptr, 0, "getProgram", {}, {}, 0, 13},
      {effSetProgramName, 0, 0, kPtr, 0, "setProgramName", {}, {kPtr}, 0, 0},
      {effGetProgramName, 0, 0, kPtr, 0, "getProgramName", {}, {kPtr}, 0, 0},
      {effGetParamLabel, 3, 0, kPtr, 0, "getParameterLabel", {3}, {kPtr}, 0, 0},
      {effGetParamDisplay, 4, 0, kPtr, 0, "getParameterDisplay", {4}, {kPtr}, 0, 0},
      {effGetParamName, 5, 0, kPtr, 0, "getParameterName", {5}, {kPtr}, 0, 0},
      {effSetSampleRate, 0, 0, nullptr, 48000.0f, "setSampleRate", {}, {}, 48000.0f, 0},
      {effSetBlockSize, 0, 256, nullptr, 0, "setBlockSize", {256}, {}, 0, 0},
      {effMainsChanged, 0, 0, nullptr, 0, "suspend", {}, {}, 0, 0},
      {effMainsChanged, 0, 5, nullptr, 0, "resume", {}, {}, 0, 0},
      {effGetChunk, 7, 0, kPtr, 0, "getChunk", {1}, {kPtr}, 0, 448},
      {effGetChunk, 0, 0, kPtr, 0, "getChunk", {0}, {kPtr}, 0, 448},
      {effSetChunk, 1, 300, kPtr, 0, "setChunk", {300, 1}, {kPtr}, 0, 300},
      {effSetChunk, 0, 416, kPtr, 0, "setChunk", {416, 0}, {kPtr}, 0, 416},
      // extended interface
      {effProcessEvents, 0, 0, kPtr, 0, "processEvents", {}, {kPtr}, 0, 77},
      {effCanBeAutomated, 9, 0, nullptr, 0, "canParameterBeAutomated", {9}, {}, 0, 1},
      {effString2Parameter, 2, 0, kPtr, 0, "string2parameter", {2}, {kPtr}, 0, 1},
      {effGetProgramNameIndexed, 3, 6, kPtr, 0, "getProgramNameIndexed", {6, 3}, {kPtr}, 0, 1},
      {effGetInputProperties, 1, 0, kPtr, 0, "getInputProperties", {1}, {kPtr}, 0, 1},
      {effGetOutputProperties, 1, 0, kPtr, 0, "getOutputProperties", {1}, {kPtr}, 0, 1},
      {effOfflineNotify, 5, 2, kPtr, 0, "offlineNotify", {2, 1}, {kPtr}, 0, 1},
      {effOfflineNotify, 0, 2, kPtr, 0, "offlineNotify", {2, 0}, {kPtr}, 0, 1},
      {effOfflinePrepare, 0, 3, kPtr, 0, "offlinePrepare", {3}, {kPtr}, 0, 1},
      {effOfflineRun, 0, 4, kPtr, 0, "offlineRun", {4}, {kPtr}, 0, 1},
      {effProcessVarIo, 0, 0, kPtr, 0, "processVariableIo", {}, {kPtr}, 0, 1},
      {effSetSpeakerArrangement, 0, kValuePtr, kPtr, 0, "setSpeakerArrangement", {}, {bufferB, kPtr}, 0, 1},
      {effSetBypass, 0, 2, nullptr, 0, "setBypass", {1}, {}, 0, 1},
      {effSetBypass, 0, 0, nullptr, 0, "setBypass", {0}, {}, 0, 1},
      {effGetEffectName, 0, 0, kPtr, 0, "getEffectName", {}, {kPtr}, 0, 1},
      {effGetVendorString, 0, 0, kPtr, 0, "getVendorString", {}, {kPtr}, 0, 1},
      {effGetProductString, 0, 0, kPtr, 0, "getProductString", {}, {kPtr}, 0, 1},
      {effGetVendorVersion, 0, 0, nullptr, 0, "getVendorVersion", {}, {}, 0, 1234},
      {effVendorSpecific, 4, 5, kPtr, 0.25f, "vendorSpecific", {4, 5}, {kPtr}, 0.25f, 99},
      {effCanDo, 0, 0, kPtr, 0, "canDo", {}, {kPtr}, 0, -1},
      {effGetTailSize, 0, 0, nullptr, 0, "getGetTailSize", {}, {}, 0, 512},
      {effGetParameterProperties, 2, 0, kPtr, 0, "getParameterProperties", {2}, {kPtr}, 0, 1},
      {effGetMidiProgramName, 3, 0, kPtr, 0, "getMidiProgramName", {3}, {kPtr}, 0, 5},
      {effGetCurrentMidiProgram, 3, 0, kPtr, 0, "getCurrentMidiProgram", {3}, {kPtr}, 0, 6},
      {effGetMidiProgramCategory, 3, 0, kPtr, 0, "getMidiProgramCategory", {3}, {kPtr}, 0, 7},
      {effHasMidiProgramsChanged, 3, 0, nullptr, 0, "hasMidiProgramsChanged", {3}, {}, 0, 1},
      {effGetMidiKeyName, 3, 0, kPtr, 0, "getMidiKeyName", {3}, {kPtr}, 0, 1},
      {effBeginSetProgram, 0, 0, nullptr, 0, "beginSetProgram", {}, {}, 0, 1},
      {effEndSetProgram, 0, 0, nullptr, 0, "endSetProgram", {}, {}, 0, 1},
      {effGetSpeakerArrangement, 0, kValuePtr, kPtr, 0, "getSpeakerArrangement", {}, {bufferB, kPtr}, 0, 1},
      {effShellGetNextPlugin, 0, 0, kPtr, 0, "getNextShellPlugin", {}, {kPtr}, 0, 8},
      {effStartProcess, 0, 0, nullptr, 0, "startProcess", {}, {}, 0, 9},
      {effStopProcess, 0, 0, nullptr, 0, "stopProcess", {}, {}, 0, 10},
      {effSetTotalSampleToProcess, 0, 4410, nullptr, 0, "setTotalSampleToProcess", {4410}, {}, 0, 4411},
      {effSetPanLaw, 0, 1, nullptr, 0.75f, "setPanLaw", {1}, {}, 0.75f, 1},
      {effBeginLoadBank, 0, 0, kPtr, 0, "beginLoadBank", {}, {kPtr}, 0, 11},
      {effBeginLoadProgram, 0, 0, kPtr, 0, "beginLoadProgram", {}, {kPtr}, 0, 12},
      {effSetProcessPrecision, 0, 1, nullptr, 0, "setProcessPrecision", {1}, {}, 0, 1},
      {effGetNumMidiInputChannels, 0, 0, nullptr, 0, "getNumMidiInputChannels", {}, {}, 0, 16},
      {effGetNumMidiOutputChannels, 0, 0, nullptr, 0, "getNumMidiOutputChannels", {}, {}, 0, 17},
  };
  // Each route gets a fresh probe, so its calls list holds only what that one dispatch reached.
  for (const Route& r : routes) {
    SCOPED_TRACE(describe(r));
    ProbeEffect effect(RecordingHost::callback);
    // The effCanDo route expects this -1 as the dispatcher's answer.
    effect.canDoAnswer = -1;
    EXPECT_EQ(effect.dispatcher(r.opcode, r.index, r.value, r.ptr, r.opt), r.answer);
    // ASSERT rather than EXPECT ends the test before front() is read on an empty list. Only the
    // first call is compared, so a resume that goes on to ask canDo still passes.
    ASSERT_GE(effect.calls.size(), 1u);
    const OpCall& call = effect.calls.front();
    EXPECT_EQ(call.name, r.operation);
    EXPECT_EQ(call.ints, r.ints);
    EXPECT_EQ(call.ptrs, r.ptrs);
    // The float argument must arrive unchanged, so exact equality is used; routes that carry no
    // float expect 0.
    EXPECT_EQ(call.real, r.real);
  }
}

// Here the three yes/no operations answer false and the dispatcher must give 0, where the routing
// table expects 1 from the probe.
TEST_F(DispatcherTest, YesNoAnswersReachTheHostAsOneOrZero) {
  // A plug-in whose yes/no operations answer no.
  struct NoEffect : BareEffect {
    using BareEffect::BareEffect;
    bool canParameterBeAutomated(VstInt32) override { return false; }
    bool setBypass(bool) override { return false; }
    bool getEffectName(char*) override { return false; }
  } effect(RecordingHost::callback);
  EXPECT_EQ(effect.dispatcher(effCanBeAutomated, 0, 0, nullptr, 0), 0);
  // Value 1 becomes setBypass(true); the operation's false, not the argument, decides the answer.
  EXPECT_EQ(effect.dispatcher(effSetBypass, 0, 1, nullptr, 0), 0);
  EXPECT_EQ(effect.dispatcher(effGetEffectName, 0, 0, bufferA, 0), 0);
}

TEST_F(DispatcherTest, OpcodesWithoutAnActionAnswerZeroAndReachNothing) {
  // The list holds small and large opcode numbers and negatives down to INT_MIN; none may reach
  // the effect, its editor or the host.
  const std::vector<VstInt32> unlisted = {9,  16, 17, 18, 20, 21, 28, 30,  31,   32,      36, 37, 43,   46,
                                          53, 54, 55, 57, 80, 81, 99, 255, 1000, INT_MAX, -1, -2, -100, INT_MIN};
  for (VstInt32 opcode : unlisted) {
    SCOPED_TRACE("opcode " + std::to_string(opcode));
    auto* effect = new ProbeEffect(RecordingHost::callback);
    auto* editor = new ProbeEditor(effect);
    effect->attachEditor(editor);
    char buffer[64];
    // Filled with 'x' so that any write through ptr shows in the first byte.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(effect->dispatcher(opcode, 1, 1, buffer, 1.0f), 0);
    // gtest builds the message after << only when the expectation fails, so front() is read only
    // when a call was recorded, and it names the first operation reached.
    EXPECT_TRUE(effect->calls.empty()) << effect->calls.front().name;
    EXPECT_TRUE(editor->calls.empty()) << editor->calls.front();
    EXPECT_TRUE(RecordingHost::calls.empty());
    EXPECT_EQ(buffer[0], 'x');
    // Index and value 1 and opt 1.0 must not land in the stored sample rate or block size, which
    // stay at the probe's 44100 and 1024.
    EXPECT_EQ(effect->sampleRateField(), 44100.0f);
    EXPECT_EQ(effect->blockSizeField(), 1024);
    delete effect;
  }
}

TEST_F(DispatcherTest, NullPointerForTextChunkOrRectangleAnswersZeroAndTouchesNothing) {
  // Each of these opcodes reads or writes text, a chunk or a rectangle through ptr; with ptr null
  // the dispatcher answers 0 and reaches neither the effect, its editor nor the host.
  const std::vector<VstInt32> opcodes = {effSetProgramName,    effGetProgramName,
                                         effGetParamLabel,     effGetParamDisplay,
                                         effGetParamName,      effEditGetRect,
                                         effGetChunk,          effSetChunk,
                                         effString2Parameter,  effGetProgramNameIndexed,
                                         effGetEffectName,     effGetVendorString,
                                         effGetProductString,  effCanDo,
                                         effShellGetNextPlugin};
  for (VstInt32 opcode : opcodes) {
    SCOPED_TRACE("opcode " + std::to_string(opcode));
    auto* effect = new ProbeEffect(RecordingHost::callback);
    auto* editor = new ProbeEditor(effect);
    // The editor is attached so that effEditGetRect has an editor to reach, and its empty calls
    // list shows the null ptr stopped the call.
    effect->attachEditor(editor);
    // Value 448 gives effGetChunk and effSetChunk a nonzero size, so only the null pointer can
    // explain the 0.
    EXPECT_EQ(effect->dispatcher(opcode, 1, 448, nullptr, 0.0f), 0);
    EXPECT_TRUE(effect->calls.empty()) << effect->calls.front().name;
    EXPECT_TRUE(editor->calls.empty());
    EXPECT_TRUE(RecordingHost::calls.empty());
    delete effect;
  }
}

TEST_F(DispatcherTest, IdentifyVersionAndCategory) {
  BareEffect effect(RecordingHost::callback);
  // Both forms are the same number: 'N', 'v', 'E' and 'f' are 0x4E, 0x76, 0x45 and 0x66, with the
  // first character in the top byte.
  EXPECT_EQ(effect.dispatcher(effIdentify, 0, 0, nullptr, 0), 0x4E764566);
  EXPECT_EQ(effect.dispatcher(effIdentify, 0, 0, nullptr, 0), fourCharCode('N', 'v', 'E', 'f'));
  EXPECT_EQ(effect.dispatcher(effGetVstVersion, 0, 0, nullptr, 0), 2400);
  // The category follows the synth flag both ways: 0, then 2 while it is set, then 0 again once it
  // is cleared.
  EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0), 0);
  effect.isSynth(true);
  EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0), 2);
  effect.isSynth(false);
  EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0), 0);
}

TEST_F(DispatcherTest, SetProgramOnlyWithinTheProgramCount) {
  // programs is the count handed to both constructors, value the program asked for, and reaches
  // whether the call must get through.
  struct Case {
    VstInt32 programs;
    VstIntPtr value;
    bool reaches;
  };
  // Only 0 <= value < programs gets through: with 3 programs, 2 passes while 3 and -3 do not. On a
  // 64-bit pointer the last value is INTPTR_MAX / 2 + 1 = 2^62, whose low 32 bits are all 0, so a
  // check on those bits alone would see program 0, a valid one.
  const Case cases[] = {{1, 0, true},
                        {1, 1, false},
                        {1, -1, false},
                        {3, 2, true},
                        {3, 3, false},
                        {3, -3, false},
                        // A value beyond 32 bits where the pointer is wider.
                        {1, sizeof(VstIntPtr) > 4 ? static_cast<VstIntPtr>(INTPTR_MAX / 2 + 1) : INT_MAX, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("programs " + std::to_string(c.programs) + ", value " + std::to_string(c.value));
    ProbeEffect probe(RecordingHost::callback, c.programs);
    // The answer is 0 whether or not the program is set.
    EXPECT_EQ(probe.dispatcher(effSetProgram, 0, c.value, nullptr, 0), 0);
    EXPECT_EQ(!probe.calls.empty(), c.reaches);
    BareEffect bare(RecordingHost::callback, c.programs);
    bare.dispatcher(effSetProgram, 0, c.value, nullptr, 0);
    // BareEffect stores the program it is given, so effGetProgram reads the value back only when
    // the call got through and stays at 0 otherwise.
    EXPECT_EQ(bare.dispatcher(effGetProgram, 0, 0, nullptr, 0), c.reaches ? c.value : 0);
  }
}

TEST_F(DispatcherTest, ResumeAsksTheHostForMidiWhenTheEffectIsASynth) {
  ProbeEffect effect(RecordingHost::callback);
  effect.isSynth(true);
  // Value 0 suspends and asks nothing of the host; a nonzero value resumes, here 5.
  effect.dispatcher(effMainsChanged, 0, 0, nullptr, 0);
  EXPECT_TRUE(RecordingHost::calls.empty());
  effect.dispatcher(effMainsChanged, 0, 5, nullptr, 0);
  ASSERT_EQ(RecordingHost::calls.size(), 1u);
  const HostCall& call = RecordingHost::calls[0];
  // The host must see the effect's own record, with the request carried as value 1 and every other
  // argument zero.
  EXPECT_EQ(call.effect, &effect.record());
  EXPECT_EQ(call.opcode, audioMasterWantMidi);
  EXPECT_EQ(call.index, 0);
  EXPECT_EQ(call.value, 1);
  EXPECT_EQ(call.ptr, nullptr);
  EXPECT_EQ(call.opt, 0.0f);
  // A synth does not consult its own canDo.
  for (const OpCall& c : effect.calls) EXPECT_NE(c.name, "canDo");
}

TEST_F(DispatcherTest, ResumeOfAnEffectAsksForMidiOnlyWhenItCanReceiveIt) {
  struct Case {
    VstInt32 canDo;
    bool asks;
  };
  // Only an answer of exactly 1 asks for MIDI; -1, 0 and 2 do not.
  for (const Case& c : {Case{1, true}, Case{-1, false}, Case{0, false}, Case{2, false}}) {
    SCOPED_TRACE("canDo answers " + std::to_string(c.canDo));
    // The fixture's SetUp runs once per test, not per case, so each case clears the host's
    // recording itself.
    RecordingHost::reset();
    ProbeEffect effect(RecordingHost::callback);
    effect.isSynth(false);
    effect.canDoAnswer = c.canDo;
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0);
    // The effect is asked with the text "receiveVstMidiEvent" whatever it answers.
    EXPECT_EQ(effect.lastCanDoText, "receiveVstMidiEvent");
    EXPECT_EQ(RecordingHost::calls.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(RecordingHost::calls[0].opcode, audioMasterWantMidi);
    }
  }
}

TEST_F(DispatcherTest, DefaultsOfTheBaseClassesThroughTheDispatcher) {
  struct Default {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr answer;
  };
  // Most defaults answer 0; the exceptions are effCanBeAutomated at 1 for any index,
  // effGetVstVersion at 2400, effGetCurrentMidiProgram at -1, and effSetTotalSampleToProcess,
  // which hands back its value, 4410.
  const Default defaults[] = {
      {effOpen, 0, 0, 0},
      {effGetProgram, 0, 0, 0},
      {effGetChunk, 0, 0, 0},
      {effSetChunk, 0, 16, 0},
      {effProcessEvents, 0, 0, 0},
      {effCanBeAutomated, 0, 0, 1},
      {effCanBeAutomated, 99, 0, 1},
      {effString2Parameter, 0, 0, 0},
      {effGetProgramNameIndexed, 0, 0, 0},
      {effGetInputProperties, 0, 0, 0},
      {effGetOutputProperties, 0, 0, 0},
      {effGetPlugCategory, 0, 0, 0},
      {effOfflineNotify, 1, 1, 0},
      {effOfflinePrepare, 0, 1, 0},
      {effOfflineRun, 0, 1, 0},
      {effProcessVarIo, 0, 0, 0},
      {effSetSpeakerArrangement, 0, 0, 0},
      {effSetBypass, 0, 1, 0},
      {effGetEffectName, 0, 0, 0},
      {effGetVendorString, 0, 0, 0},
      {effGetProductString, 0, 0, 0},
      {effGetVendorVersion, 0, 0, 0},
      {effVendorSpecific, 1, 2, 0},
      {effCanDo, 0, 0, 0},
      {effGetTailSize, 0, 0, 0},
      {effGetParameterProperties, 0, 0, 0},
      {effGetVstVersion, 0, 0, 2400},
      {effGetMidiProgramName, 0, 0, 0},
      {effGetCurrentMidiProgram, 0, 0, -1},
      {effGetMidiProgramCategory, 0, 0, 0},
      {effHasMidiProgramsChanged, 0, 0, 0},
      {effGetMidiKeyName, 0, 0, 0},
      {effBeginSetProgram, 0, 0, 0},
      {effEndSetProgram, 0, 0, 0},
      {effShellGetNextPlugin, 0, 0, 0},
      {effStartProcess, 0, 0, 0},
      {effStopProcess, 0, 0, 0},
      {effSetTotalSampleToProcess, 0, 4410, 4410},
      {effSetPanLaw, 0, 1, 0},
      {effBeginLoadBank, 0, 0, 0},
      {effBeginLoadProgram, 0, 0, 0},
      {effSetProcessPrecision, 0, 1, 0},
      {effGetNumMidiInputChannels, 0, 0, 0},
      {effGetNumMidiOutputChannels, 0, 0, 0},
  };
  for (const Default& d : defaults) {
    SCOPED_TRACE("opcode " + std::to_string(d.opcode));
    BareEffect effect(RecordingHost::callback);
    // A writable buffer goes in as ptr for every opcode, so defaults that use ptr have memory to
    // touch; none of them may call the host.
    char buffer[80] = "untouched";
    EXPECT_EQ(effect.dispatcher(d.opcode, d.index, d.value, buffer, 0.0f), d.answer);
    EXPECT_TRUE(RecordingHost::calls.empty());
  }
}

TEST_F(DispatcherTest, DefaultTextOperationsWriteAnEmptyString) {
  // The four text opcodes answer 0 but write a terminating zero at the start of a buffer that held
  // "untouched".
  for (VstInt32 opcode : {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName}) {
    SCOPED_TRACE("opcode " + std::to_string(opcode));
    BareEffect effect(RecordingHost::callback);
    char buffer[32] = "untouched";
    EXPECT_EQ(effect.dispatcher(opcode, 0, 0, buffer, 0.0f), 0);
    EXPECT_EQ(buffer[0], 0);
  }
}

TEST_F(DispatcherTest, DefaultsThatStoreIntoTheObject) {
  // The 4 is the program count, so program 3 below is within range and is stored.
  BareEffect effect(RecordingHost::callback, 4, 8);
  effect.dispatcher(effSetSampleRate, 0, 0, nullptr, 96000.0f);
  EXPECT_EQ(effect.sampleRateField(), 96000.0f);
  EXPECT_EQ(effect.getSampleRate(), 96000.0f);
  effect.dispatcher(effSetBlockSize, 0, 333, nullptr, 0.0f);
  EXPECT_EQ(effect.blockSizeField(), 333);
  EXPECT_EQ(effect.getBlockSize(), 333);
  effect.dispatcher(effSetProgram, 0, 3, nullptr, 0.0f);
  EXPECT_EQ(effect.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 3);

  // Sets both fields in one call, over the 333 and 96000 stored through the dispatcher above.
  effect.setBlockSizeAndSampleRate(64, 22050.0f);
  EXPECT_EQ(effect.blockSizeField(), 64);
  EXPECT_EQ(effect.sampleRateField(), 22050.0f);

  // Both pointers start at a real object so the nulls show the default wrote them; value carries
  // the address of in and ptr the address of out.
  VstSpeakerArrangement dummy{};
  VstSpeakerArrangement* in = &dummy;
  VstSpeakerArrangement* out = &dummy;
  EXPECT_EQ(effect.dispatcher(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out, 0.0f), 0);
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(out, nullptr);

  // fourCharCode puts 'A' in the top byte, giving 0x41626364.
  effect.setUniqueID(fourCharCode('A', 'b', 'c', 'd'));
  effect.setNumInputs(3);
  effect.setNumOutputs(5);
  effect.setInitialDelay(17);
  effect.setRealQualities(4);
  effect.setOffQualities(6);
  const AEffect& r = effect.record();
  EXPECT_EQ(r.uniqueID, 0x41626364);
  EXPECT_EQ(r.numInputs, 3);
  EXPECT_EQ(r.numOutputs, 5);
  EXPECT_EQ(r.initialDelay, 17);
  EXPECT_EQ(r.realQualities, 4);
  EXPECT_EQ(r.offQualities, 6);

  // With nothing overridden these getters give their defaults, and none of the setters above may
  // have called the host.
  EXPECT_EQ(effect.getVu(), 0.0f);
  EXPECT_EQ(effect.getNumCategories(), 1);
  EXPECT_EQ(effect.getParameter(0), 0.0f);
  EXPECT_EQ(effect.getEditor(), nullptr);
  EXPECT_EQ(effect.getAeffect(), &effect.record());
  EXPECT_TRUE(RecordingHost::calls.empty());
}

TEST_F(DispatcherTest, FlagOperationsSetAndClearTheirBit) {
  using Setter = void (*)(BareEffect&, bool);
  struct Case {
    const char* name;
    Setter set;
    VstInt32 flag;
  };
  const Case cases[] = {
      {"hasVu", [](BareEffect& e, bool s) { e.hasVu(s); }, 0x4},
      {"hasClip", [](BareEffect& e, bool s) { e.hasClip(s); }, 0x2},
      {"canMono", [](BareEffect& e, bool s) { e.canMono(s); }, 0x8},
      {"canProcessReplacing", [](BareEffect& e, bool s) { e.canProcessReplacing(s); }, 0x10},
      {"programsAreChunks", [](BareEffect& e, bool s) { e.programsAreChunks(s); }, 0x20},
      {"isSynth", [](BareEffect& e, bool s) { e.isSynth(s); }, 0x100},
      {"noTail", [](BareEffect& e, bool s) { e.noTail(s); }, 0x200},
      {"wantAsyncOperation", [](BareEffect& e, bool s) { e.wantAsyncOperation(s); }, 0x400},
      {"hasExternalBuffer", [](BareEffect& e, bool s) { e.hasExternalBuffer(s); }, 0x800},
      {"canDoubleReplacing", [](BareEffect& e, bool s) { e.canDoubleReplacing(s); }, 0x1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BareEffect effect(RecordingHost::callback);
    // The flag's bit is cleared from 0x5A5A first so that setting it is visible; the expectation
    // then requires every other bit to stay as it was.
    effect.setFlags(0x5A5A & ~c.flag);
    c.set(effect, true);
    EXPECT_EQ(effect.flags(), (0x5A5A & ~c.flag) | c.flag);
    // 0x7FFF has every tested bit set, up to 0x1000, so clearing must drop only the one.
    effect.setFlags(0x7FFF);
    c.set(effect, false);
    EXPECT_EQ(effect.flags(), 0x7FFF & ~c.flag);
  }
}

TEST_F(DispatcherTest, KeyCodeIsBuiltFromIndexValueAndOpt) {
  struct Case {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
    const char* operation;
  };
  // index arrives as the character, the low byte of value as virt (0x1FF gives 0xFF), and opt as
  // the modifier from its whole part: 3.7 gives 3, and 258.9 gives 258, whose low byte is 2.
  const Case cases[] = {
      {effEditKeyDown, 65, 0x1FF, 3.7f, 65, 0xFF, 3, "onKeyDown"},
      {effEditKeyUp, 65, 0x1FF, 3.7f, 65, 0xFF, 3, "onKeyUp"},
      {effEditKeyDown, -5, 0x23, 258.9f, -5, 0x23, 2, "onKeyDown"},
      // Out of the integer range the modifier has no low bits left.
      {effEditKeyDown, 1, 0, 1e20f, 1, 0, 0, "onKeyDown"},
      {effEditKeyUp, 1, 0, -1e20f, 1, 0, 0, "onKeyUp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation + std::string(" opt ") + std::to_string(c.opt));
    BareEffect effect(RecordingHost::callback);
    // A ProbeEditor is attached so the key opcodes have an editor to reach and record.
    auto* editor = new ProbeEditor(&effect);
    effect.attachEditor(editor);
    // Each key opcode answers 1 and must reach the editor exactly once.
    EXPECT_EQ(effect.dispatcher(c.opcode, c.index, c.value, nullptr, c.opt), 1);
    ASSERT_EQ(editor->calls.size(), 1u);
    EXPECT_EQ(editor->calls[0], c.operation);
    EXPECT_EQ(editor->lastKey.character, c.character);
    EXPECT_EQ(editor->lastKey.virt, c.virt);
    EXPECT_EQ(editor->lastKey.modifier, c.modifier);
  }
}

}  // namespace
