/*
 * Hosts one plug-in through the effect record its entry point returns: it loads the library, calls
 * the entry point, checks the record, then passes typed calls through dispatch and the record's
 * function pointers. Each of those calls runs inside a PluginCallWatch scope. Callbacks from the
 * plug-in arrive at hostCallback, which finds the owning host through a process-wide registry
 * keyed by effect, or through the loading thread's host before any effect exists. It records the
 * request, runs the observer outside the lock, and answers from overrides, canDo answers or
 * built-in defaults. Text answers are read into a zero-filled buffer with a guard tail, and
 * answers that overrun it or break the interface's limits are kept as issues.
 */
#include "PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "EffectRecordCheck.h"
#include "OpcodePointers.h"
#include "PluginCallWatch.h"

namespace {

// Which host object a callback belongs to: the effect pointer once known,
// the host that is running an entry point before that.
SpinLock registryMutex;
// Entries are added only for records that pass every check and are removed in close.
std::map<AEffect*, PluginHost*> registry;
// Set only on the loading thread and only while the entry point runs, so a callback made during
// creation, before the effect pointer is known, still reaches its host.
thread_local PluginHost* loadingHost = nullptr;

// A registered effect wins; an unknown or null effect falls back to the host loading on this
// thread, which is null outside load.
PluginHost* hostOf(AEffect* effect) {
  if (effect) {
    std::lock_guard<SpinLock> lock(registryMutex);
    auto found = registry.find(effect);
    if (found != registry.end()) return found->second;
  }
  return loadingHost;
}

// Writes at most maxLength characters plus a terminator, so the destination needs maxLength + 1
// bytes; a null destination is skipped.
void copyText(void* destination, const char* text, size_t maxLength) {
  if (!destination) return;
  auto* out = static_cast<char*>(destination);
  const size_t length = std::min(std::strlen(text), maxLength);
  std::memcpy(out, text, length);
  out[length] = 0;
}

using Call = PluginCallWatch::Call;

// Fills the guard behind a text buffer; a plug-in's text is unlikely to
// hold this byte where the guard starts.
constexpr char kGuardByte = static_cast<char>(0xA5);

// Always eight hex digits, e.g. 42 becomes 0x0000002A.
std::string hexNumber(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

constexpr const char* kHostVendor = "Drums Harness";
constexpr const char* kHostProduct = "vsthost harness";

}  // namespace

// A new host answers 1 to these three canDo texts and reports 120 BPM in 4/4, with the transport
// playing and its position, tempo, bars and signature marked valid.
PluginHost::PluginHost() {
  for (const char* text : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo"}) canDoAnswers[text] = 1;
  transport.sampleRate = sampleRate;
  transport.tempo = 120.0;
  transport.timeSigNumerator = 4;
  transport.timeSigDenominator = 4;
  transport.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
}

PluginHost::~PluginHost() {
  // A bridged plug-in that fails inside effClose throws; a destructor must not.
  try {
    unload();
  } catch (const std::exception&) {
    // If close threw, the library is still mapped; it is unloaded here without another call into
    // the plug-in.
    pluginLibrary.unload();
  }
}

LoadStatus PluginHost::load(const std::string& path, const char* entryName) {
  // Any earlier plug-in is closed and unloaded, and the error and issues are cleared, so each load
  // starts fresh.
  unload();
  lastError.clear();
  clearAnswerIssues();
  const LoadStatus status = pluginLibrary.load(path, entryName);
  if (status != LoadStatus::loaded) {
    lastError = pluginLibrary.error();
    return status;
  }
  // The plug-in may call back from inside its entry point, before there is any effect to look up,
  // so loadingHost names this host until it returns.
  PluginHost* previous = loadingHost;
  loadingHost = this;
  AEffect* created = nullptr;
  try {
    // The scope ends with the try block, so the record checks below run outside any marked call.
    const PluginCallWatch::Scope watched(Call::entryPoint, 0, 0, 0, pluginLibrary.entryName().c_str());
    created = pluginLibrary.entry()(hostCallback);
  } catch (const std::exception& e) {
    // Only a bridged (emulated) library reports a failure this way.
    loadingHost = previous;
    lastError = path + ": the plug-in failed while starting (" + e.what() + ")";
    pluginLibrary.unload();
    return LoadStatus::notLoadable;
  }
  // Restored on every path, so that after load a callback with an unknown effect no longer reaches
  // this host.
  loadingHost = previous;
  if (!created) {
    lastError = path + ": the plug-in's " + pluginLibrary.entryName() + " returned no effect";
    pluginLibrary.unload();
    return LoadStatus::nullEffect;
  }
  // A record that fails a check cannot be trusted with a call, not even
  // effClose: it stays as it is (the library is unloaded with the host).
  if (created->magic != kEffectMagic) {
    lastError = path + ": the effect record has a wrong magic number (" +
                hexNumber(static_cast<uint32_t>(created->magic)) + ", " + hexNumber(kEffectMagic) + " expected)";
    // A rejected record is never stored in aeffect or the registry, so close returns early without
    // dispatching to it.
    return LoadStatus::badMagic;
  }
  if (const std::string problem = EffectRecordCheck::problemWith(*created); !problem.empty()) {
    lastError = path + ": the effect record is unusable: " + problem;
    return LoadStatus::badRecord;
  }
  // From here on, aeffect gates every typed call, and the registry routes callbacks that carry
  // this effect to this host.
  aeffect = created;
  std::lock_guard<SpinLock> lock(registryMutex);
  registry[aeffect] = this;
  return LoadStatus::loaded;
}

// close must come first, because effClose needs the plug-in's code still mapped.
void PluginHost::unload() {
  close();
  pluginLibrary.unload();
}

// Returns effClose's result, or 0 with no effect loaded; the registry entry is removed only after
// the call, so callbacks made during effClose still reach this host.
VstIntPtr PluginHost::close() {
  if (!aeffect) return 0;
  VstIntPtr result = 0;
  {
    const PluginCallWatch::Scope watched(Call::dispatcher, effClose);
    result = aeffect->dispatcher(aeffect, effClose, 0, 0, nullptr, 0.0f);
  }
  std::lock_guard<SpinLock> lock(registryMutex);
  registry.erase(aeffect);
  aeffect = nullptr;
  return result;
}

// --- Host answers ---------------------------------------------------------

void PluginHost::setAnswer(VstInt32 opcode, VstIntPtr value) {
  std::lock_guard<SpinLock> lock(requestMutex);
  answers[opcode] = value;
}

void PluginHost::clearAnswer(VstInt32 opcode) {
  std::lock_guard<SpinLock> lock(requestMutex);
  answers.erase(opcode);
}

void PluginHost::setCanDoAnswer(const std::string& text, VstIntPtr value) {
  std::lock_guard<SpinLock> lock(requestMutex);
  canDoAnswers[text] = value;
}

void PluginHost::setRequestObserver(std::function<void(const HostRequest&)> newObserver) {
  std::lock_guard<SpinLock> lock(requestMutex);
  observer = std::move(newObserver);
}

std::vector<HostRequest> PluginHost::requests() const {
  std::lock_guard<SpinLock> lock(requestMutex);
  return recorded;
}

int PluginHost::countRequests(VstInt32 opcode) const {
  std::lock_guard<SpinLock> lock(requestMutex);
  return static_cast<int>(
      std::count_if(recorded.begin(), recorded.end(), [opcode](const HostRequest& r) { return r.opcode == opcode; }));
}

void PluginHost::clearRequests() {
  std::lock_guard<SpinLock> lock(requestMutex);
  recorded.clear();
}

std::vector<AnswerIssue> PluginHost::answerIssues() const {
  std::lock_guard<SpinLock> lock(requestMutex);
  return issues;
}

size_t PluginHost::answerIssueCount() const {
  std::lock_guard<SpinLock> lock(requestMutex);
  return issueCount;
}

size_t PluginHost::ignoredAnswerCount() const {
  std::lock_guard<SpinLock> lock(requestMutex);
  return ignoredCount;
}

void PluginHost::clearAnswerIssues() {
  std::lock_guard<SpinLock> lock(requestMutex);
  issues.clear();
  issueCount = 0;
  ignoredCount = 0;
}

// Every issue is counted, but only the first kKeptIssues messages are kept, so a plug-in that
// repeats a fault cannot grow the list without bound.
void PluginHost::noteIssue(bool ignored, std::string message) {
  std::lock_guard<SpinLock> lock(requestMutex);
  ++issueCount;
  if (ignored) ++ignoredCount;
  if (issues.size() < kKeptIssues) issues.push_back({ignored, std::move(message)});
}

void PluginHost::setTempo(double beatsPerMinute) {
  transport.tempo = beatsPerMinute;
}

VstIntPtr VSTCALLBACK PluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                               void* ptr, float opt) {
  PluginHost* host = hostOf(effect);
  // A callback with no owning host is not recorded and gets only the version answer.
  if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
  HostRequest request;
  request.effect = effect;
  request.opcode = opcode;
  request.index = index;
  request.value = value;
  request.ptr = ptr;
  request.opt = opt;
  // The canDo text is copied now, while ptr is still valid; it is the key that answer looks up.
  if (opcode == audioMasterCanDo && ptr) request.text = static_cast<const char*>(ptr);
  // The observer is copied under the lock and called after it is released, so an observer that
  // calls requests or setAnswer does not take requestMutex while it is held.
  std::function<void(const HostRequest&)> observer;
  {
    std::lock_guard<SpinLock> lock(host->requestMutex);
    host->recorded.push_back(request);
    observer = host->observer;
  }
  if (observer) observer(request);
  return host->answer(request);
}

VstIntPtr PluginHost::answer(const HostRequest& request) {
  {
    std::lock_guard<SpinLock> lock(requestMutex);
    // canDo is answered only from canDoAnswers, and unknown texts get 0; a setAnswer override for
    // audioMasterCanDo is never consulted.
    if (request.opcode == audioMasterCanDo) {
      auto found = canDoAnswers.find(request.text);
      return found != canDoAnswers.end() ? found->second : 0;
    }
    // Overrides set by opcode take precedence over the built-in answers below.
    auto found = answers.find(request.opcode);
    if (found != answers.end()) return found->second;
  }
  switch (request.opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      // The plug-in receives a pointer to this host's own transport, with its sample rate
      // refreshed first.
      transport.sampleRate = sampleRate;
      return reinterpret_cast<VstIntPtr>(&transport);
    case audioMasterGetSampleRate:
      // Cut to a whole number, e.g. 44100.5 is answered as 44100.
      return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetBlockSize:
      return blockSize;
    case audioMasterGetVendorString:
      // The plug-in's buffer receives at most 64 characters plus a terminator.
      copyText(request.ptr, kHostVendor, 64);
      return 1;
    case audioMasterGetProductString:
      copyText(request.ptr, kHostProduct, 64);
      return 1;
    case audioMasterGetVendorVersion:
      return 1;
    case audioMasterWantMidi:
    case audioMasterUpdateDisplay:
      return 1;
    default:
      return 0;
  }
}

// --- Typed calls ------------------------------------------------------------

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // With no effect loaded, every typed call answers 0 without calling the plug-in.
  if (!aeffect) return 0;
  // Only effCanDo's ptr is read as text for the watch; for other opcodes ptr may be an output
  // buffer or something other than text.
  const PluginCallWatch::Scope watched(Call::dispatcher, opcode, index, value,
                                       opcode == effCanDo ? static_cast<const char*>(ptr) : nullptr);
  return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

void PluginHost::open() {
  dispatch(effOpen);
}

void PluginHost::setSampleRate(float rate) {
  // The rate is stored before the dispatch, so an audioMasterGetSampleRate made during
  // effSetSampleRate already sees it.
  sampleRate = rate;
  transport.sampleRate = rate;
  dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginHost::setBlockSize(VstInt32 frames) {
  blockSize = frames;
  dispatch(effSetBlockSize, 0, frames);
}

void PluginHost::mainsChanged(bool on) {
  dispatch(effMainsChanged, 0, on ? 1 : 0);
}

// The order is effOpen, sample rate, block size, then mains on.
void PluginHost::start(float rate, VstInt32 blockFrames) {
  open();
  setSampleRate(rate);
  setBlockSize(blockFrames);
  mainsChanged(true);
}

std::string PluginHost::readText(VstInt32 opcode, VstInt32 index, VstIntPtr* result) {
  // Far larger than any limit a plug-in should respect and zero-filled, so
  // that a plug-in that writes nothing yields an empty text; the guard
  // behind it takes an overrun (on this thread's stack, never shared).
  char buffer[kTextBufferBytes + kTextGuardBytes];
  std::memset(buffer, 0, kTextBufferBytes);
  std::memset(buffer + kTextBufferBytes, kGuardByte, kTextGuardBytes);
  // The check after the call returns an empty text when no effect is loaded, without inspecting
  // the buffer.
  const VstIntPtr answer = dispatch(opcode, index, 0, buffer);
  if (result) *result = answer;
  if (!aeffect) return {};
  // Scanning back over untouched guard bytes shows how far the plug-in wrote; a reach above
  // kTextBufferBytes means it wrote past the text area. A write that ends in the guard byte is
  // counted short, hence "at least".
  size_t reach = sizeof(buffer);
  while (reach > kTextBufferBytes && buffer[reach - 1] == kGuardByte) --reach;
  // A length equal to kTextBufferBytes means the text area holds no terminator.
  const size_t length = strnlen(buffer, kTextBufferBytes);
  const auto described = [&]() { return PluginCallWatch::describe(Call::dispatcher, opcode, index, 0, {}); };
  if (reach > kTextBufferBytes || length == kTextBufferBytes) {
    noteIssue(true, described() + " wrote " + (reach > kTextBufferBytes ? "at least " : "") + std::to_string(reach) +
                        " bytes into a " + std::to_string(kTextBufferBytes) + "-byte text buffer; the text is ignored");
    return {};
  }
  // textOutSize counts the terminator, so a size of 8 allows 7 characters; opcodes with no known
  // size are bounded only by the buffer. An overlong text is noted but still returned.
  const size_t limit = textOutSize(opcode) > 0 ? textOutSize(opcode) - 1 : kTextBufferBytes;
  if (length > limit) {
    noteIssue(false, described() + " answered " + std::to_string(length) + " characters, the interface allows " +
                         std::to_string(limit));
  }
  return std::string(buffer, length);
}

std::string PluginHost::effectName() {
  return readText(effGetEffectName, 0);
}
std::string PluginHost::vendorString() {
  return readText(effGetVendorString, 0);
}
std::string PluginHost::productString() {
  return readText(effGetProductString, 0);
}
VstIntPtr PluginHost::vendorVersion() {
  return dispatch(effGetVendorVersion);
}

VstIntPtr PluginHost::canDo(const std::string& text) {
  // The plug-in gets a non-const pointer, so it receives a private copy rather than the caller's
  // string.
  std::string copy = text;
  return dispatch(effCanDo, 0, 0, copy.data());
}

std::string PluginHost::parameterName(VstInt32 index) {
  return readText(effGetParamName, index);
}
std::string PluginHost::parameterLabel(VstInt32 index) {
  return readText(effGetParamLabel, index);
}
std::string PluginHost::parameterDisplay(VstInt32 index) {
  return readText(effGetParamDisplay, index);
}
bool PluginHost::canBeAutomated(VstInt32 index) {
  return dispatch(effCanBeAutomated, index) != 0;
}

void PluginHost::setParameter(VstInt32 index, float value) {
  if (!aeffect) return;
  const PluginCallWatch::Scope watched(Call::setParameter, 0, index);
  aeffect->setParameter(aeffect, index, value);
}

float PluginHost::getParameter(VstInt32 index) {
  if (!aeffect) return 0.0f;
  const PluginCallWatch::Scope watched(Call::getParameter, 0, index);
  return aeffect->getParameter(aeffect, index);
}

VstIntPtr PluginHost::program() {
  return dispatch(effGetProgram);
}
void PluginHost::setProgram(VstInt32 programIndex) {
  dispatch(effSetProgram, 0, programIndex);
}
std::string PluginHost::programName() {
  return readText(effGetProgramName, 0);
}

void PluginHost::setProgramName(const std::string& name) {
  std::string copy = name;
  dispatch(effSetProgramName, 0, 0, copy.data());
}

std::string PluginHost::programNameIndexed(VstInt32 programIndex, bool* ok) {
  VstIntPtr result = 0;
  std::string name = readText(effGetProgramNameIndexed, programIndex, &result);
  // Only a result of exactly 1 counts as success.
  if (ok) *ok = result == 1;
  return name;
}

std::vector<uint8_t> PluginHost::getChunk(bool preset) {
  void* data = nullptr;
  const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
  // A size of 0 means there is no chunk; an out-of-range size or a null pointer is noted and
  // dropped before any byte is read.
  if (!aeffect || size == 0) return {};
  const std::string what = std::string("effGetChunk (") + (preset ? "preset" : "bank") + ") answered ";
  if (size < 0 || size > kMaxChunkBytes) {
    noteIssue(true, what + "a size of " + std::to_string(size) + " bytes (0 to " + std::to_string(kMaxChunkBytes) +
                        " taken); the chunk is ignored");
    return {};
  }
  if (!data) {
    noteIssue(true, what + std::to_string(size) + " bytes but no data; the chunk is ignored");
    return {};
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied into a vector that the caller owns.
  return std::vector<uint8_t>(bytes, bytes + size);
}

VstIntPtr PluginHost::setChunk(const std::vector<uint8_t>& data, bool preset) {
  // The plug-in is given a private copy, and null for an empty chunk.
  std::vector<uint8_t> copy = data;
  return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(copy.size()),
                  copy.empty() ? nullptr : copy.data());
}

VstIntPtr PluginHost::sendMidi(const std::vector<MidiMessage>& messages) {
  // The list lives in the host, so its events stay valid after effProcessEvents returns, until the
  // next build.
  eventList.build(messages);
  return sendEvents(eventList.events());
}

VstIntPtr PluginHost::sendEvents(VstEvents* events) {
  return dispatch(effProcessEvents, 0, 0, events);
}

void PluginHost::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
  if (!aeffect) return;
  const PluginCallWatch::Scope watched(Call::processReplacing);
  aeffect->processReplacing(aeffect, inputs, outputs, frames);
}

void PluginHost::renderStereo(float* left, float* right, VstInt32 frames) {
  // A non-positive frame count leaves both the buffers and the transport untouched.
  if (frames <= 0) return;
  const size_t count = static_cast<size_t>(frames);
  // The outputs are cleared first, so with no effect or no outputs the result is silence.
  std::fill(left, left + count, 0.0f);
  std::fill(right, right + count, 0.0f);
  if (!aeffect) return;
  // Negative channel counts are treated as 0.
  const int inputs = std::max(aeffect->numInputs, 0);
  const int outputs = std::max(aeffect->numOutputs, 0);
  // Silent buffers for every input, scratch for outputs past the second.
  const int scratchChannels = inputs + std::max(outputs - 2, 0);
  scratch.assign(count * static_cast<size_t>(scratchChannels), 0.0f);
  // At least one input slot and two output slots are made, so left and right always have a place
  // even when the effect reports fewer channels.
  inputPointers.assign(static_cast<size_t>(std::max(inputs, 1)), nullptr);
  outputPointers.assign(static_cast<size_t>(std::max(outputs, 2)), nullptr);
  size_t next = 0;
  for (int i = 0; i < inputs; ++i) inputPointers[static_cast<size_t>(i)] = scratch.data() + count * next++;
  outputPointers[0] = left;
  outputPointers[1] = right;
  for (int i = 2; i < outputs; ++i) outputPointers[static_cast<size_t>(i)] = scratch.data() + count * next++;
  if (outputs > 0) {
    processReplacing(inputPointers.data(), outputPointers.data(), frames);
    // A single output is copied into right, so mono comes out on both sides.
    if (outputs == 1) std::copy(left, left + count, right);
  }
  // The transport advances even without an effect; 44100 samples at 44100 Hz and 120 BPM move
  // ppqPos by 2 beats.
  transport.samplePos += frames;
  transport.ppqPos = transport.samplePos / sampleRate * transport.tempo / 60.0;
  // A bar holds numerator × 4 / denominator quarter notes, e.g. 3 for 6/8; the denominator is kept
  // at least 1. In 4/4 with ppqPos 9.5, barStartPos is 8.
  const double beatsPerBar = transport.timeSigNumerator * 4.0 / std::max(transport.timeSigDenominator, 1);
  transport.barStartPos = std::floor(transport.ppqPos / beatsPerBar) * beatsPerBar;
}
