// A small VST 2.4 host for tests and tools: loads a plug-in library, calls
// its entry point with a host callback that records every request and
// answers it configurably, and wraps the dispatcher in typed calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>  // std::lock_guard
#include <string>
#include <vector>

#include "MidiEventList.h"
#include "PluginLibrary.h"
#include "SpinLock.h"
#include "VstInterface.h"
#include "VstTimeInfo.h"

// One request the plug-in sent through the host callback.
struct HostRequest {
  AEffect* effect = nullptr;  // as passed: null while the entry point runs
  VstInt32 opcode = 0;
  VstInt32 index = 0;
  VstIntPtr value = 0;
  void* ptr = nullptr;
  float opt = 0.0f;
  std::string text;  // the text asked about, for audioMasterCanDo
};

// An answer of the plug-in outside the interface's rules.
struct AnswerIssue {
  // true: the answer broke the harness's own bounds (a text that ran past
  // its buffer, a chunk size out of range) and was thrown away; false: it
  // only went past what the interface allows (a text longer than the
  // interface's limit) and was kept.
  bool ignored = false;
  std::string message;  // e.g. "effGetParamName for parameter 3 answered 600 characters, ..."
};

class PluginHost {
 public:
  PluginHost();
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // --- Loading ----------------------------------------------------------
  // Loads the library and calls its entry point ("VSTPluginMain", else
  // "main"; only entryName when given). Answers set before load() apply to
  // the requests the entry point sends.
  LoadStatus load(const std::string& path, const char* entryName = nullptr);
  // Closes the effect (if still open) and unloads the library.
  void unload();
  bool isOpen() const { return aeffect != nullptr; }
  AEffect* effect() const { return aeffect; }
  const PluginLibrary& library() const { return pluginLibrary; }
  // Human-readable reason of the last failed load.
  const std::string& error() const { return lastError; }

  // Loading refuses a library whose ELF headers point outside the file, and
  // an effect record without a dispatcher, setParameter, getParameter or
  // processReplacing or with counts out of bounds (EffectRecordCheck).

  // --- Answers outside the rules --------------------------------------------
  // Text answers land in a zero-filled buffer of kTextBufferBytes followed by
  // kTextGuardBytes of a fixed pattern. A text that reaches the guard is
  // ignored (answered as ""); a text longer than the interface's limit for
  // its opcode (8 characters for parameter texts, 24 for program names, 32
  // for the effect name, 64 for vendor and product) is kept whole. Chunks
  // larger than kMaxChunkBytes, of a negative size or without data are
  // ignored. Each such answer is noted here.
  static constexpr size_t kTextBufferBytes = 1024;
  static constexpr size_t kTextGuardBytes = 7 * 1024;
  static constexpr VstIntPtr kMaxChunkBytes = VstIntPtr{16} << 20;
  // The first kKeptIssues issues since load() or clearAnswerIssues().
  static constexpr size_t kKeptIssues = 256;
  std::vector<AnswerIssue> answerIssues() const;
  // All issues, also those past kKeptIssues; and of them those ignored.
  size_t answerIssueCount() const;
  size_t ignoredAnswerCount() const;
  void clearAnswerIssues();

  // --- Host answers -----------------------------------------------------
  // Defaults: audioMasterVersion 2400, audioMasterGetTime the harness's
  // VstTimeInfo, audioMasterGetSampleRate/GetBlockSize the values last set,
  // audioMasterGetVendorString/GetProductString/GetVendorVersion a harness
  // identity, audioMasterCanDo 1 for "sendVstEvents", "sendVstMidiEvent",
  // "sendVstTimeInfo", audioMasterWantMidi 1, audioMasterUpdateDisplay 1;
  // everything else 0. A set answer replaces the default of its opcode.
  void setAnswer(VstInt32 opcode, VstIntPtr answer);
  void clearAnswer(VstInt32 opcode);
  void setCanDoAnswer(const std::string& text, VstIntPtr answer);
  // Called for every request after it is recorded, before it is answered.
  void setRequestObserver(std::function<void(const HostRequest&)> observer);

  // --- Recorded requests ------------------------------------------------
  std::vector<HostRequest> requests() const;
  int countRequests(VstInt32 opcode) const;
  void clearRequests();

  // --- Transport ---------------------------------------------------------
  // The record answered to audioMasterGetTime; samplePos advances with
  // every renderStereo().
  VstTimeInfo& timeInfo() { return transport; }
  void setTempo(double beatsPerMinute);

  // --- Typed calls (each answers 0 / empty when no effect is open) ------
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
  void open();  // effOpen
  // effSetSampleRate, effSetBlockSize, effMainsChanged.
  void setSampleRate(float rate);
  void setBlockSize(VstInt32 frames);
  void mainsChanged(bool on);
  // open(), rate, block size, then mainsChanged(true): a host's usual start.
  void start(float rate, VstInt32 blockFrames);

  std::string effectName();
  std::string vendorString();
  std::string productString();
  VstIntPtr vendorVersion();
  VstIntPtr canDo(const std::string& text);

  std::string parameterName(VstInt32 index);
  std::string parameterLabel(VstInt32 index);
  std::string parameterDisplay(VstInt32 index);
  bool canBeAutomated(VstInt32 index);
  void setParameter(VstInt32 index, float value);
  float getParameter(VstInt32 index);

  VstIntPtr program();
  void setProgram(VstInt32 program);
  std::string programName();
  void setProgramName(const std::string& name);
  // effGetProgramNameIndexed; ok (when given) receives whether it answered 1.
  std::string programNameIndexed(VstInt32 program, bool* ok = nullptr);

  // A copy of the chunk effGetChunk hands out (bank: preset false).
  std::vector<uint8_t> getChunk(bool preset);
  // Hands a copy of data to effSetChunk and returns its answer.
  VstIntPtr setChunk(const std::vector<uint8_t>& data, bool preset);

  // Builds a VstEvents list (kept alive until the next call) and sends it
  // with effProcessEvents; returns the plug-in's answer.
  VstIntPtr sendMidi(const std::vector<MidiMessage>& messages);
  VstIntPtr sendEvents(VstEvents* events);

  // Calls processReplacing with the caller's buffers.
  void processReplacing(float** inputs, float** outputs, VstInt32 frames);
  // Renders frames into left/right: silent inputs when the plug-in has any,
  // extra outputs into scratch. Advances the transport.
  void renderStereo(float* left, float* right, VstInt32 frames);

  // effClose; returns its answer. The effect is gone afterwards, the
  // library stays loaded until unload() or destruction.
  VstIntPtr close();

 private:
  static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
  VstIntPtr answer(const HostRequest& request);
  // The text the plug-in answers to opcode; result (when given) receives the
  // dispatcher's return value.
  std::string readText(VstInt32 opcode, VstInt32 index, VstIntPtr* result = nullptr);
  void noteIssue(bool ignored, std::string message);

  PluginLibrary pluginLibrary;
  AEffect* aeffect = nullptr;
  std::string lastError;

  mutable SpinLock requestMutex;
  std::vector<HostRequest> recorded;
  std::map<VstInt32, VstIntPtr> answers;
  std::map<std::string, VstIntPtr> canDoAnswers;
  std::function<void(const HostRequest&)> observer;
  std::vector<AnswerIssue> issues;
  size_t issueCount = 0;
  size_t ignoredCount = 0;

  VstTimeInfo transport{};
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 512;
  MidiEventList eventList;
  std::vector<float> scratch;
  std::vector<float*> inputPointers;
  std::vector<float*> outputPointers;
};
