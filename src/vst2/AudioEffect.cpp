/*
 * Connects the host's plain-C AEffect record to the AudioEffect object, and formats values as
 * display text. Each static entry point recovers the object from e->object and forwards to its
 * virtual method. The constructor puts those entry points into the embedded record. dispatcher
 * then sends each basic opcode to its operation, answering 0 when an opcode that writes through
 * ptr gets null. Closing runs the object's own close handling before the object is deleted.
 */
#include "AudioEffect.h"

#include <cmath>
#include <cstring>

#include "AEffEditor.h"

namespace {

AudioEffect* objectOf(AEffect* e) {
  return static_cast<AudioEffect*>(e->object);
}

// For effClose the object's dispatcher runs first, so close() still sees a live object, and then
// the object is deleted. The AEffect record lives inside that object, so e must not be used after
// the delete; the host gets 1.
VstIntPtr VSTCALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) {
  AudioEffect* object = objectOf(e);
  if (opcode == effClose) {
    object->dispatcher(opcode, index, value, ptr, opt);
    delete object;
    return 1;
  }
  return object->dispatcher(opcode, index, value, ptr, opt);
}

void VSTCALLBACK processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
  objectOf(e)->process(inputs, outputs, sampleFrames);
}

void VSTCALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
  objectOf(e)->processReplacing(inputs, outputs, sampleFrames);
}

void VSTCALLBACK processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames) {
  objectOf(e)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void VSTCALLBACK setParameterEntry(AEffect* e, VstInt32 index, float value) {
  objectOf(e)->setParameter(index, value);
}

float VSTCALLBACK getParameterEntry(AEffect* e, VstInt32 index) {
  return objectOf(e)->getParameter(index);
}

// Opcodes whose ptr is a text buffer, a chunk or a rectangle: a host that
// hands over null gets 0 and nothing is touched.
bool needsPointer(VstInt32 opcode) {
  switch (opcode) {
    case effSetProgramName:
    case effGetProgramName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effEditGetRect:
    case effGetChunk:
    case effSetChunk:
      return true;
    default:
      return false;
  }
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  // Zeroing the whole record first leaves every field not set below (initial delay, qualities,
  // reserved slots) at 0.
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEntry;
  cEffect.process = processEntry;
  cEffect.setParameter = setParameterEntry;
  cEffect.getParameter = getParameterEntry;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = effFlagsCanReplacing;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  // A default identifier; a plug-in can replace it through setUniqueID.
  cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEntry;
  cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() {
  delete editor;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Only the opcodes listed in needsPointer are refused on null. Others, such as effEditOpen, pass
  // a null ptr on unchanged.
  if (ptr == nullptr && needsPointer(opcode)) return 0;
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      // A program number outside 0..numPrograms-1 is ignored. For example, with 16 programs a
      // value of 16 keeps the current one.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      setProgramName(text);
      return 0;
    case effGetProgramName:
      getProgramName(text);
      return 0;
    case effGetParamLabel:
      getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      getParameterName(index, text);
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      // Only a value of 0 suspends; every other value resumes.
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case effEditGetRect:
      return editor ? (editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0) : 0;
    case effEditOpen:
      return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effIdentify:
      return fourCharCode('N', 'v', 'E', 'f');
    case effGetChunk:
      // A nonzero index selects the preset form. The size getChunk returns becomes the host's
      // answer.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  // The value is applied here first, and only then reported to the host, which receives it in opt.
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Without a host callback, every query answers 0.
  if (!audioMaster) return 0;
  return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

VstInt32 AudioEffect::getMasterVersion() {
  if (!audioMaster) return 1;
  VstInt32 version = static_cast<VstInt32>(callHost(audioMasterVersion));
  // Both a missing host and an answer of 0 are reported as version 1.
  return version == 0 ? 1 : version;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
  return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() {
  callHost(audioMasterIdle);
}

bool AudioEffect::isInputConnected(VstInt32 input) {
  // The host answers 0 for a connected pin. The value argument is 0 for an input and 1 for an
  // output.
  return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(VstInt32 output) {
  return callHost(audioMasterPinConnected, output, 1) == 0;
}

void AudioEffect::copyText(char* text, const char* source, VstInt32 maxLen) {
  // A negative maxLen writes nothing at all.
  if (!text || maxLen < 0) return;
  VstInt32 n = 0;
  if (source)
    while (n < maxLen && source[n]) {
      text[n] = source[n];
      ++n;
    }
  text[n] = 0;
  // Both the end of the copied text and position maxLen get a zero. With maxLen 8 and "abc",
  // text[3] and text[8] are zeroed.
  text[maxLen] = 0;
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen) {
  // Zero and negative levels show as "-oo". Otherwise the value becomes decibels, e.g. 0.5 gives
  // about -6.02.
  if (value <= 0.0f)
    copyText(text, "-oo", maxLen);
  else
    float2string(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text, maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen) {
  // samples is a period in frames: 100 at 44100 shows as 441. A period of 0 shows as 0.
  float2string(samples == 0.0f ? 0.0f : sampleRate / samples, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen) {
  // Frames to milliseconds: 441 frames at 44100 give 10.
  float2string(samples * 1000.0f / sampleRate, text, maxLen);
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) {
  // Compared as doubles: 99999999 has no float of its own (it rounds to 1e8).
  double v = value;
  // These bounds keep the whole part within the digit buffer and the long long conversion. Both
  // infinities fail them too.
  if (v > 99999999.0 || v < -9999999.0 || std::isnan(v)) {
    copyText(text, "Huge!", maxLen);
    return;
  }
  char buffer[32];
  int n = 0;
  if (v < 0) {
    buffer[n++] = '-';
    v = -v;
  }
  double whole = std::floor(v);
  double fraction = v - whole;
  char digits[16];
  int count = 0;
  auto integer = static_cast<long long>(whole);
  do {
    digits[count++] = static_cast<char>('0' + integer % 10);
    integer /= 10;
  } while (integer > 0);
  while (count > 0) buffer[n++] = digits[--count];
  buffer[n++] = '.';
  // Fraction digits fill the text up to 8 characters, sign and point included. So 3.25 gives
  // "3.250000", while 12345678 gives "12345678." with no fraction digits.
  while (n < 8) {
    fraction *= 10.0;
    // Each digit is truncated, not rounded.
    int digit = static_cast<int>(fraction);
    buffer[n++] = static_cast<char>('0' + digit);
    fraction -= digit;
  }
  buffer[n] = 0;
  copyText(text, buffer, maxLen);
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen) {
  // Only the upper bound is checked; negative values are always written out.
  if (value >= 100000000) {
    copyText(text, "Huge!", maxLen);
    return;
  }
  char buffer[16];
  int n = 0;
  // Widening first lets INT32_MIN be negated without overflow.
  long long v = value;
  if (v < 0) {
    buffer[n++] = '-';
    v = -v;
  }
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (count > 0) buffer[n++] = digits[--count];
  buffer[n] = 0;
  copyText(text, buffer, maxLen);
}
