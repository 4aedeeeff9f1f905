// Test plug-ins for the interface layer.
//   BareEffect  replaces nothing but the one abstract operation, so every
//               other operation shows the base classes' default.
//   ProbeEffect replaces every operation the dispatcher can reach (and the
//               deprecated ones it must not reach), records each call with
//               its arguments and answers with a distinctive value, so a
//               test sees which operation an opcode reached and how the
//               arguments were placed.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "AEffEditor.h"
#include "AudioEffectX.h"
#include "RecordingHost.h"

// Lifetime log shared by test effects and editors: destructors append here.
struct Lifetimes {
  // Destructors in this file append here in the order they run, so a test can check whether the
  // editor was destroyed before or after the effect; nothing in this file clears it.
  static inline std::vector<std::string> destroyed;
};

// Overrides only processReplacing, so every other operation keeps the behaviour of AudioEffectX
// and AudioEffect; the accessors below expose the base's protected state so tests can read it
// directly.
class BareEffect : public AudioEffectX {
 public:
  // Tests build it with a null host, so the constructors must work without one; the defaults give
  // 1 program and 4 parameters.
  explicit BareEffect(audioMasterCallback host, VstInt32 programs = 1, VstInt32 params = 4)
      : AudioEffectX(host, programs, params) {}
  // Leaves the outputs untouched.
  void processReplacing(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) override {}

  // The base object's own fields, for the tests.
  AEffEditor* editorField() const { return editor; }
  // Sets the base object's editor pointer directly, without going through any other operation.
  void attachEditor(AEffEditor* e) { editor = e; }
  float sampleRateField() const { return sampleRate; }
  VstInt32 blockSizeField() const { return blockSize; }
  VstInt32 curProgramField() const { return curProgram; }
  VstInt32 numProgramsField() const { return numPrograms; }
  VstInt32 numParamsField() const { return numParams; }
  audioMasterCallback hostField() const { return audioMaster; }
  // Returns a reference to the record the host is handed, so a change made through it is what the
  // dispatcher sees.
  AEffect& record() { return cEffect; }
  // Replaces the whole flags word rather than adding to it.
  void setFlags(VstInt32 flags) { cEffect.flags = flags; }
  VstInt32 flags() const { return cEffect.flags; }
};

// One recorded call: integer and bool arguments go into ints in parameter order, pointer arguments
// into ptrs in parameter order, and the single float argument (if any) into real.
struct OpCall {
  std::string name;
  std::vector<VstIntPtr> ints;
  std::vector<const void*> ptrs;
  float real = 0.0f;
  // Taken from RecordingHost::clock, so it can be compared with HostCall::order to place plug-in
  // calls among host requests.
  int order = 0;
};

class ProbeEffect : public BareEffect {
 public:
  // Defaults to 3 programs, not BareEffect's 1, so program-related opcodes have more than one
  // program to reach.
  explicit ProbeEffect(audioMasterCallback host, VstInt32 programs = 3, VstInt32 params = 4)
      : BareEffect(host, programs, params) {}
  ~ProbeEffect() override { Lifetimes::destroyed.push_back("effect"); }

  // Every recorded call, appended in the order the calls arrive.
  std::vector<OpCall> calls;
  // The value canDo returns; a test sets it before sending the opcode.
  VstInt32 canDoAnswer = -1;
  // A copy of the text canDo received, so a test can read it after the caller's buffer is gone; it
  // is empty when the pointer was null.
  std::string lastCanDoText;

  // AudioEffect
  void open() override { note("open"); }
  void close() override { note("close"); }
  void suspend() override { note("suspend"); }
  // Records the call first and then runs the base resume, so anything the base sends to the host
  // gets a later clock value than this record.
  void resume() override {
    note("resume");
    AudioEffectX::resume();
  }
  // The rate goes into OpCall::real; no integer is recorded.
  void setSampleRate(float rate) override { note("setSampleRate", {}, {}, rate); }
  void setBlockSize(VstInt32 size) override { note("setBlockSize", {size}); }
  void processReplacing(float** inputs, float** outputs, VstInt32 frames) override {
    // frames goes into ints, and ptrs holds inputs then outputs.
    note("processReplacing", {frames}, {inputs, outputs});
  }
  void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) override {
    note("processDoubleReplacing", {frames}, {inputs, outputs});
  }
  void process(float** inputs, float** outputs, VstInt32 frames) override {
    note("process", {frames}, {inputs, outputs});
  }
  void setParameter(VstInt32 index, float value) override { note("setParameter", {index}, {}, value); }
  float getParameter(VstInt32 index) override {
    note("getParameter", {index});
    // Answers 0.5 plus the index, for example 2.5 for index 2, so a test can tell which index
    // reached the operation.
    return 0.5f + static_cast<float>(index);
  }
  VstInt32 getProgram() override {
    note("getProgram");
    return 13;
  }
  void setProgram(VstInt32 program) override { note("setProgram", {program}); }
  void setProgramName(char* text) override { note("setProgramName", {}, {text}); }
  void getProgramName(char* text) override { note("getProgramName", {}, {text}); }
  void getParameterLabel(VstInt32 index, char* text) override { note("getParameterLabel", {index}, {text}); }
  void getParameterDisplay(VstInt32 index, char* text) override { note("getParameterDisplay", {index}, {text}); }
  void getParameterName(VstInt32 index, char* text) override { note("getParameterName", {index}, {text}); }
  // isPreset is stored as 0 or 1 among the ints; *data is never written, only the address of the
  // caller's pointer is recorded, and 448 is returned.
  VstInt32 getChunk(void** data, bool isPreset) override {
    note("getChunk", {isPreset}, {data});
    return 448;
  }
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
    note("setChunk", {byteSize, isPreset}, {data});
    // Echoes byteSize so a test can see that the size was passed through unchanged.
    return byteSize;
  }
  float getVu() override {
    note("getVu");
    return 0.5f;
  }

  // AudioEffectX
  bool canParameterBeAutomated(VstInt32 index) override { return note("canParameterBeAutomated", {index}); }
  bool string2parameter(VstInt32 index, char* text) override { return note("string2parameter", {index}, {text}); }
  bool getParameterProperties(VstInt32 index, VstParameterProperties* p) override {
    return note("getParameterProperties", {index}, {p});
  }
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override {
    return note("getProgramNameIndexed", {category, index}, {text});
  }
  bool beginSetProgram() override { return note("beginSetProgram"); }
  bool endSetProgram() override { return note("endSetProgram"); }
  // beginLoadBank answers 11 and beginLoadProgram answers 12, so a test can tell which of the two
  // similar operations an opcode reached.
  VstInt32 beginLoadBank(VstPatchChunkInfo* p) override { return note("beginLoadBank", {}, {p}, 0, 11); }
  VstInt32 beginLoadProgram(VstPatchChunkInfo* p) override { return note("beginLoadProgram", {}, {p}, 0, 12); }
  bool getInputProperties(VstInt32 index, VstPinProperties* p) override {
    return note("getInputProperties", {index}, {p});
  }
  bool getOutputProperties(VstInt32 index, VstPinProperties* p) override {
    return note("getOutputProperties", {index}, {p});
  }
  bool setSpeakerArrangement(VstSpeakerArrangement* in, VstSpeakerArrangement* out) override {
    return note("setSpeakerArrangement", {}, {in, out});
  }
  bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) override {
    return note("getSpeakerArrangement", {}, {in, out});
  }
  bool setBypass(bool onOff) override { return note("setBypass", {onOff}); }
  bool setPanLaw(VstInt32 type, float gain) override { return note("setPanLaw", {type}, {}, gain); }
  bool setProcessPrecision(VstInt32 precision) override { return note("setProcessPrecision", {precision}); }
  // 16 for inputs and 17 for outputs tell the two channel-count operations apart.
  VstInt32 getNumMidiInputChannels() override { return note("getNumMidiInputChannels", {}, {}, 0, 16); }
  VstInt32 getNumMidiOutputChannels() override { return note("getNumMidiOutputChannels", {}, {}, 0, 17); }
  VstInt32 processEvents(VstEvents* events) override { return note("processEvents", {}, {events}, 0, 77); }
  VstInt32 startProcess() override { return note("startProcess", {}, {}, 0, 9); }
  VstInt32 stopProcess() override { return note("stopProcess", {}, {}, 0, 10); }
  bool processVariableIo(VstVariableIo* io) override { return note("processVariableIo", {}, {io}); }
  VstInt32 setTotalSampleToProcess(VstInt32 value) override {
    // Answers value plus one, for example 1001 for 1000, which shows both that the argument
    // arrived and that the result went back.
    return note("setTotalSampleToProcess", {value}, {}, 0, value + 1);
  }
  VstInt32 getGetTailSize() override { return note("getGetTailSize", {}, {}, 0, 512); }
  bool getEffectName(char* text) override { return note("getEffectName", {}, {text}); }
  bool getVendorString(char* text) override { return note("getVendorString", {}, {text}); }
  bool getProductString(char* text) override { return note("getProductString", {}, {text}); }
  VstInt32 getVendorVersion() override { return note("getVendorVersion", {}, {}, 0, 1234); }
  VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void* p, float f) override {
    // a and b go into ints in that order, p into ptrs, f into real, and the answer is 99.
    return note("vendorSpecific", {a, b}, {p}, f, 99);
  }
  VstInt32 canDo(char* text) override {
    note("canDo", {}, {text});
    // The pointer is recorded before the copy is made; a null text is saved as an empty string.
    lastCanDoText = text ? text : "";
    return canDoAnswer;
  }
  VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* p) override {
    return note("getMidiProgramName", {channel}, {p}, 0, 5);
  }
  VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* p) override {
    return note("getCurrentMidiProgram", {channel}, {p}, 0, 6);
  }
  VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* p) override {
    return note("getMidiProgramCategory", {channel}, {p}, 0, 7);
  }
  bool hasMidiProgramsChanged(VstInt32 channel) override { return note("hasMidiProgramsChanged", {channel}); }
  bool getMidiKeyName(VstInt32 channel, MidiKeyName* p) override { return note("getMidiKeyName", {channel}, {p}); }
  VstInt32 getNextShellPlugin(char* text) override { return note("getNextShellPlugin", {}, {text}, 0, 8); }
  bool offlineNotify(VstAudioFile* files, VstInt32 count, bool start) override {
    return note("offlineNotify", {count, start}, {files});
  }
  bool offlinePrepare(VstOfflineTask* tasks, VstInt32 count) override {
    return note("offlinePrepare", {count}, {tasks});
  }
  bool offlineRun(VstOfflineTask* tasks, VstInt32 count) override { return note("offlineRun", {count}, {tasks}); }

  // Deprecated operations: no opcode may reach them.
  VstInt32 getNumCategories() override { return note("getNumCategories", {}, {}, 0, 3); }
  bool copyProgram(VstInt32 destination) override { return note("copyProgram", {destination}); }
  bool getErrorText(char* text) override { return note("getErrorText", {}, {text}); }
  void* getIcon() override {
    note("getIcon");
    // Returns this object's own address, a non-null value a test can compare with the effect.
    return this;
  }
  bool setViewPosition(VstInt32 x, VstInt32 y) override { return note("setViewPosition", {x, y}); }
  VstInt32 fxIdle() override { return note("fxIdle", {}, {}, 0, 1); }
  bool keysRequired() override { return note("keysRequired"); }
  VstInt32 reportCurrentPosition() override { return note("reportCurrentPosition", {}, {}, 0, 1); }
  float* reportDestinationBuffer() override {
    note("reportDestinationBuffer");
    // Hands out the address of a member, so the pointer stays valid for as long as the effect
    // exists.
    return &destination;
  }
  void inputConnected(VstInt32 index, bool state) override { note("inputConnected", {index, state}); }
  void outputConnected(VstInt32 index, bool state) override { note("outputConnected", {index, state}); }
  void setBlockSizeAndSampleRate(VstInt32 size, float rate) override {
    // size goes into ints and rate into real.
    note("setBlockSizeAndSampleRate", {size}, {}, rate);
  }

 private:
  // Records one call; returns `result` (1 by default, so yes/no operations
  // answer yes).
  VstInt32 note(const char* name, std::initializer_list<VstIntPtr> ints = {},
                std::initializer_list<const void*> ptrs = {}, float real = 0.0f, VstInt32 result = 1) {
    // The post-increment gives the first call after RecordingHost::reset the value 0; because the
    // callback uses the same counter, plug-in calls and host requests never share an order value.
    calls.push_back({name, ints, ptrs, real, RecordingHost::clock++});
    return result;
  }

  // Exists only to give reportDestinationBuffer an address to return.
  float destination = 0.0f;
};

// Editor that records every call and answers yes.
class ProbeEditor : public AEffEditor {
 public:
  explicit ProbeEditor(AudioEffect* effect) : AEffEditor(effect) {}
  // Logs "editor" in Lifetimes::destroyed.
  ~ProbeEditor() override { Lifetimes::destroyed.push_back("editor"); }

  // Operation names only, in call order; the arguments kept are the last key, parent and knob mode
  // below.
  std::vector<std::string> calls;
  VstKeyCode lastKey{};
  void* lastParent = nullptr;
  // Stays -1 until setKnobMode is called.
  VstInt32 lastKnobMode = -1;
  // Fixed, distinctive values that getRect hands out.
  ERect rect{10, 20, 30, 40};

  bool getRect(ERect** r) override {
    calls.push_back("getRect");
    *r = &rect;
    return true;
  }
  bool open(void* parent) override {
    calls.push_back("open");
    lastParent = parent;
    return true;
  }
  void close() override { calls.push_back("close"); }
  void idle() override { calls.push_back("idle"); }
  bool onKeyDown(VstKeyCode& key) override {
    calls.push_back("onKeyDown");
    lastKey = key;
    return true;
  }
  bool onKeyUp(VstKeyCode& key) override {
    calls.push_back("onKeyUp");
    lastKey = key;
    return true;
  }
  // Records the call but ignores the distance.
  bool onWheel(float /*distance*/) override {
    calls.push_back("onWheel");
    return true;
  }
  bool setKnobMode(VstInt32 mode) override {
    calls.push_back("setKnobMode");
    lastKnobMode = mode;
    return true;
  }
};
