/*
 * Extends the base effect with the VST 2 extended opcodes in both directions. dispatcher decodes
 * each incoming opcode's index, value, ptr and opt into a call on an overridable virtual hook,
 * turns bool answers into 1 or 0, and hands unlisted opcodes to AudioEffect::dispatcher. The
 * reverse direction is a row of thin wrappers that pack their arguments into a callHost request
 * and cast the host's integer answer back to a bool, count or pointer. Speaker arrangements are
 * heap blocks handled with calloc and free, so the arrangement helpers expect pointers from those
 * allocators or null. resume relies on the synth flag and canDo to decide whether to ask the host
 * for MIDI.
 */
#include "AudioEffectX.h"

#include <cstdlib>
#include <cstring>

#include "AEffEditor.h"

namespace {

// Extended opcodes whose ptr is a text buffer: null answers 0.
bool needsText(VstInt32 opcode) {
  switch (opcode) {
    case effString2Parameter:
    case effGetProgramNameIndexed:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effCanDo:
    case effShellGetNextPlugin:
      return true;
    default:
      return false;
  }
}

// Packs the key opcodes' arguments: index becomes the character, the low byte of value becomes the
// virtual key, and the low byte of opt, truncated toward zero, becomes the modifier; for example,
// value 0x1234 and opt 3.9f give virt 0x34 and modifier 3.
VstKeyCode keyCodeOf(VstInt32 index, VstIntPtr value, float opt) {
  VstKeyCode key{};
  key.character = index;
  key.virt = static_cast<unsigned char>(value & 0xFF);
  // Truncated to an integer; a value outside the integer range (or NaN) has
  // no low bits to give, as on the x86 conversion it stands for.
  const bool inRange = opt > -2147483904.0f && opt < 2147483648.0f;
  key.modifier = inRange ? static_cast<unsigned char>(static_cast<VstInt32>(opt) & 0xFF) : 0;
  return key;
}

}  // namespace

// Only the text-buffer opcodes are screened for null; every other opcode passes ptr through
// untouched, so hooks such as processEvents or getInputProperties can receive null and must check
// it themselves.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Returning here means no hook runs, so overrides of string2parameter, canDo and the name
  // getters never see a null text.
  if (ptr == nullptr && needsText(opcode)) return 0;
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents:
      return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      return string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
      // The host puts the category in value and the program in index, so the two swap places
      // relative to the hook's parameter order.
      return getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effGetInputProperties:
      return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effOfflineNotify:
      // index carries the start flag: any nonzero index reaches the hook as true.
      return offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<VstInt32>(value), index != 0) ? 1 : 0;
    case effOfflinePrepare:
      return offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<VstInt32>(value)) ? 1 : 0;
    case effOfflineRun:
      return offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<VstInt32>(value)) ? 1 : 0;
    case effProcessVarIo:
      return processVariableIo(static_cast<VstVariableIo*>(ptr)) ? 1 : 0;
    case effSetSpeakerArrangement:
      // Both arrangements arrive as pointers: the input is carried through the integer value and
      // the output through ptr.
      return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                   static_cast<VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return getEffectName(text) ? 1 : 0;
    case effGetVendorString:
      return getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      // canDo's integer is passed through unchanged rather than being collapsed to 1 or 0 as the
      // bool hooks are.
      return canDo(text);
    case effGetTailSize:
      return getGetTailSize();
    case effGetParameterProperties:
      return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
      // With no editor the key is not consumed and the host receives 0; the key code is only built
      // when there is an editor to take it.
      if (editor) {
        VstKeyCode key = keyCodeOf(index, value, opt);
        return editor->onKeyDown(key) ? 1 : 0;
      }
      return 0;
    case effEditKeyUp:
      if (editor) {
        VstKeyCode key = keyCodeOf(index, value, opt);
        return editor->onKeyUp(key) ? 1 : 0;
      }
      return 0;
    case effSetEditKnobMode:
      // A missing editor and a rejected knob mode both answer 0.
      return editor ? (editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0) : 0;
    case effGetMidiProgramName:
      return getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
    case effGetCurrentMidiProgram:
      return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
      return getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
    case effHasMidiProgramsChanged:
      return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
      return getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effBeginSetProgram:
      return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
      return endSetProgram() ? 1 : 0;
    case effGetSpeakerArrangement:
      // Here value and ptr each hold the address of a caller's pointer, which the hook fills in;
      // the default writes null to both.
      return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                   static_cast<VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    case effShellGetNextPlugin:
      return getNextShellPlugin(text);
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetTotalSampleToProcess:
      return setTotalSampleToProcess(static_cast<VstInt32>(value));
    case effSetPanLaw:
      return setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effBeginLoadBank:
      return beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
    case effBeginLoadProgram:
      return beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
    case effSetProcessPrecision:
      return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // Any opcode not listed above goes to the base dispatcher with its arguments unchanged.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

// A synth always asks the host for events; any other effect asks only when its own canDo answers
// exactly 1 for receiving MIDI events, so the default canDo, which returns 0, sends no request.
void AudioEffectX::resume() {
  if (!(cEffect.flags & effFlagsIsSynth)) {
    // canDo takes a non-const char*, so the literal is first copied into a writable array.
    char receive[] = "receiveVstMidiEvent";
    if (canDo(receive) != 1) return;
  }
  // The request is sent again on every resume, with filter 1.
  wantEvents(1);
}

bool AudioEffectX::beginEdit(VstInt32 index) {
  return callHost(audioMasterBeginEdit, index) != 0;
}
bool AudioEffectX::endEdit(VstInt32 index) {
  return callHost(audioMasterEndEdit, index) != 0;
}
bool AudioEffectX::ioChanged() {
  return callHost(audioMasterIOChanged) != 0;
}

// A zero or negative answer keeps the cached rate; because the answer comes back as an integer, a
// rate taken from this call is always whole, e.g. 44100 becomes 44100.0f.
double AudioEffectX::updateSampleRate() {
  VstIntPtr answer = callHost(audioMasterGetSampleRate);
  if (answer > 0) sampleRate = static_cast<float>(answer);
  return sampleRate;
}

// Same rule as the sample rate: only a positive answer replaces blockSize.
VstInt32 AudioEffectX::updateBlockSize() {
  VstIntPtr answer = callHost(audioMasterGetBlockSize);
  if (answer > 0) blockSize = static_cast<VstInt32>(answer);
  return blockSize;
}

VstInt32 AudioEffectX::getInputLatency() {
  return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}
VstInt32 AudioEffectX::getOutputLatency() {
  return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

// Clears any non-null out-pointer before reporting false, so a caller never reads a stale
// arrangement.
bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) {
  if (in) *in = nullptr;
  if (out) *out = nullptr;
  return false;
}

// The filter travels in value; a host answer of 0 comes back as a null pointer, which callers must
// check before reading.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
  return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState() {
  return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}

bool AudioEffectX::getHostVendorString(char* text) {
  return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text) {
  return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion() {
  return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg, float floatArg) {
  return callHost(audioMasterVendorSpecific, lArg1, lArg2, ptrArg, floatArg);
}

VstInt32 AudioEffectX::canHostDo(char* text) {
  return callHost(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0;
}

VstInt32 AudioEffectX::getHostLanguage() {
  return static_cast<VstInt32>(callHost(audioMasterGetLanguage));
}

void* AudioEffectX::getDirectory() {
  return reinterpret_cast<void*>(callHost(audioMasterGetDirectory));
}

bool AudioEffectX::updateDisplay() {
  return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::openFileSelector(VstFileSelect* ptr) {
  // A null selector returns false without reaching the host, because the && stops before callHost.
  return ptr && callHost(audioMasterOpenFileSelector, 0, 0, ptr) != 0;
}

bool AudioEffectX::closeFileSelector(VstFileSelect* ptr) {
  return ptr && callHost(audioMasterCloseFileSelector, 0, 0, ptr) != 0;
}

// Any block already in *arrangement is freed before the new one is made, so it must have come from
// malloc or calloc, or be null; a negative count is refused before anything is freed.
bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 nbChannels) {
  if (!arrangement || nbChannels < 0) return false;
  if (*arrangement) {
    std::free(*arrangement);
    *arrangement = nullptr;
  }
  // The size is 8 bytes plus one VstSpeakerProperties per channel; for 2 channels that is 8 + 2 *
  // sizeof(VstSpeakerProperties). calloc zeroes the whole block, so type and every speaker start
  // at zero.
  size_t size = 8 + sizeof(VstSpeakerProperties) * static_cast<size_t>(nbChannels);
  auto* block = static_cast<VstSpeakerArrangement*>(std::calloc(1, size));
  // If allocation fails, *arrangement is left null, since the old block has already been released.
  if (!block) return false;
  block->numChannels = nbChannels;
  *arrangement = block;
  return true;
}

// free accepts null, so an empty *arrangement still succeeds; only a null handle fails.
bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
  if (!arrangement) return false;
  std::free(*arrangement);
  *arrangement = nullptr;
  return true;
}

// Fields are copied one by one so that the name can be bounded and terminated while everything
// else is copied verbatim.
bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) {
  if (!to || !from) return false;
  to->azimuth = from->azimuth;
  to->elevation = from->elevation;
  to->radius = from->radius;
  to->reserved = from->reserved;
  // Up to 63 characters, the rest of the field zeroed (a name filling the
  // whole field is cut short to keep its terminator).
  size_t length = 0;
  while (length < sizeof(to->name) - 1 && from->name[length]) {
    to->name[length] = from->name[length];
    ++length;
  }
  std::memset(to->name + length, 0, sizeof(to->name) - length);
  to->type = from->type;
  // future is copied whole, whatever it holds.
  std::memcpy(to->future, from->future, sizeof(to->future));
  return true;
}

// The destination is always rebuilt: the old block is freed, a fresh zeroed block sized for
// from->numChannels is allocated, then the type and each speaker are copied. A negative
// numChannels fails at allocation and leaves *to null.
bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from) {
  if (!from || !to) return false;
  if (!deallocateArrangement(to) || !allocateArrangement(to, from->numChannels)) return false;
  (*to)->type = from->type;
  for (VstInt32 i = 0; i < from->numChannels; ++i)
    if (!copySpeaker(&(*to)->speakers[i], &from->speakers[i])) return false;
  return true;
}

bool AudioEffectX::offlineRead(VstOfflineTask* offline, VstInt32 option, bool readSource) {
  // The source flag travels as index (1 or 0), the option as value, and the task in ptr.
  return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}

bool AudioEffectX::offlineWrite(VstOfflineTask* offline, VstInt32 option) {
  return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}

bool AudioEffectX::offlineStart(VstAudioFile* ptr, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles) {
  // The new-file count goes in index and the total count in value, the reverse of the parameter
  // order.
  return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, ptr) != 0;
}

VstInt32 AudioEffectX::offlineGetCurrentPass() {
  // Any nonzero host answer is reported as 1.
  return callHost(audioMasterOfflineGetCurrentPass) != 0 ? 1 : 0;
}

VstInt32 AudioEffectX::offlineGetCurrentMetaPass() {
  return callHost(audioMasterOfflineGetCurrentMetaPass) != 0 ? 1 : 0;
}

void AudioEffectX::wantEvents(VstInt32 filter) {
  callHost(audioMasterWantMidi, 0, filter);
}

VstInt32 AudioEffectX::tempoAt(VstInt32 pos) {
  return static_cast<VstInt32>(callHost(audioMasterTempoAt, 0, pos));
}

VstInt32 AudioEffectX::getNumAutomatableParameters() {
  return static_cast<VstInt32>(callHost(audioMasterGetNumAutomatableParameters));
}

VstInt32 AudioEffectX::getParameterQuantization() {
  return static_cast<VstInt32>(callHost(audioMasterGetParameterQuantization));
}

bool AudioEffectX::needIdle() {
  return callHost(audioMasterNeedIdle) != 0;
}

// The input number is not sent; the host is asked without it.
AEffect* AudioEffectX::getPreviousPlug(VstInt32 /*input*/) {
  return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug));
}

AEffect* AudioEffectX::getNextPlug(VstInt32 /*output*/) {
  return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug));
}

VstInt32 AudioEffectX::willProcessReplacing() {
  return static_cast<VstInt32>(callHost(audioMasterWillReplaceOrAccumulate));
}

// The rate travels in opt, the request's only float slot.
void AudioEffectX::setOutputSamplerate(float samplerate) {
  callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, samplerate);
}

VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement() {
  return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}

VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement() {
  return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetOutputSpeakerArrangement));
}

void* AudioEffectX::openWindow(void* window) {
  return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}

bool AudioEffectX::closeWindow(void* window) {
  return callHost(audioMasterCloseWindow, 0, 0, window) != 0;
}

bool AudioEffectX::getChunkFile(void* nativePath) {
  // A null path returns false without asking the host.
  return nativePath && callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0;
}
