#include "Drum2Plugin.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "FactoryPrograms.h"
#include "RelaxedAccess.h"

#ifdef _WIN32
#include "Drum2Editor.h"
#endif

using namespace brakkum2;

namespace {

constexpr double kDefaultSampleRate = 44100.0;
// The float nearest to 1/127: velocity 127 gives exactly 1.
constexpr float kVelocityScale = 1.0f / 127.0f;

bool isParameter(VstInt32 index) {
  return index >= 0 && index < kNumParams;
}
bool isProgram(VstInt32 index) {
  return index >= 0 && index < kNumPrograms;
}

// The longest block whose send buffers are set aside before audio starts; a
// host announcing more (or a wild value) has them sized by its first block.
constexpr VstInt32 kMaxReservedFrames = 65536;

// False when any of count 32-bit floats at data is NaN or infinite.
bool allFinite(const void* data, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < count; ++k) {
    float value;
    std::memcpy(&value, bytes + sizeof(float) * k, sizeof(value));
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// False when a bank chunk's values hold NaN or infinity (names may be any bytes).
bool bankFinite(const void* data, int32_t programCount) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int32_t p = 0; p < programCount; ++p)
    if (!allFinite(bytes + sizeof(ProgramRecord) * static_cast<size_t>(p) + offsetof(ProgramRecord, values),
                   kNumParams))
      return false;
  return true;
}

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  // The bank, engine and reverb allocate inside the constructor; a failure
  // there must not leave the library as an exception.
  try {
    return new (std::nothrow) Drum2Plugin(audioMaster);
  } catch (...) {
    return nullptr;
  }
}

Drum2Plugin::Drum2Plugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  setNumInputs(0);
  setNumOutputs(2);
  setUniqueID(fourCharCode('G', 'V', 'B', 'K'));
  cEffect.flags |= effFlagsIsSynth | effFlagsProgramChunks | effFlagsCanReplacing;
  curProgram = 0;
  bank = std::make_unique<ProgramBank>(kNumPrograms, kNumParams);
  loadFactoryPrograms(*bank);
  engine = std::make_unique<Drum2Engine>(kDefaultSampleRate, bank->values(0));
#ifdef _WIN32
  // Only the Windows builds have an editor window.
  editor = new (std::nothrow) Drum2Editor(this);
#endif
  setFlag(effFlagsHasEditor, editor != nullptr);
  engine->selectFilters();
  editorRefreshControls();
}

Drum2Plugin::~Drum2Plugin() = default;

float* Drum2Plugin::currentValues() {
  return bank->values(loadRelaxed(curProgram));
}

#ifdef _WIN32
void Drum2Plugin::editorParameterChanged(VstInt32 index, float value) {
  if (editor) static_cast<Drum2Editor*>(editor)->parameterChanged(index, value);
}

void Drum2Plugin::editorRefreshControls() {
  if (editor) static_cast<Drum2Editor*>(editor)->refreshControls();
}

void Drum2Plugin::editorRedrawDirty(VstInt32 index) {
  if (editor) static_cast<Drum2Editor*>(editor)->showChanges(index);
}
#else
void Drum2Plugin::editorParameterChanged(VstInt32 /*index*/, float /*value*/) {}

void Drum2Plugin::editorRefreshControls() {}

void Drum2Plugin::editorRedrawDirty(VstInt32 /*index*/) {}
#endif

void Drum2Plugin::resume() {
  // Switching on is the host's last word before audio: size the send
  // buffers here so the audio thread need not.
  engine->reserveSendBuffers(blockSize < kMaxReservedFrames ? blockSize : kMaxReservedFrames);
  AudioEffectX::resume();
}

void Drum2Plugin::setSampleRate(float rate) {
  sampleRate = rate;
  // The voices divide by the engine's rate, and a NaN would stay in the
  // filters and the reverb for good: the engine keeps its last usable rate
  // when a host sends zero, a negative rate, NaN or infinity.
  if (!(rate > 0.0f) || std::isinf(rate)) return;
  storeRelaxed(engine->sampleRate, static_cast<double>(rate));
}

void Drum2Plugin::setBlockSize(VstInt32 size) {
  blockSize = size;
  engine->reserveSendBuffers(size < kMaxReservedFrames ? size : kMaxReservedFrames);
}

void Drum2Plugin::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
  if (!outputs || sampleFrames <= 0 || !outputs[0] || !outputs[1]) return;
  engine->renderBlock(outputs[0], outputs[1], sampleFrames);
}

void Drum2Plugin::setParameter(VstInt32 index, float value) {
  // NaN or infinity is no setting a host can mean: ignored altogether.
  if (!isParameter(index) || !std::isfinite(value)) return;
  float& stored = currentValues()[index];
  if (loadRelaxed(stored) == value) return;
  storeRelaxed(stored, value);
  engine->parameterUpdated(index);
  editorParameterChanged(index, value);
  editorRedrawDirty(index);
}

float Drum2Plugin::getParameter(VstInt32 index) {
  if (!isParameter(index)) return 0.0f;
  return loadRelaxed(currentValues()[index]);
}

void Drum2Plugin::setProgram(VstInt32 program) {
  if (!isProgram(program)) return;
  storeRelaxed(curProgram, program);
  engine->attachParameters(bank->values(program));
  engine->selectFilters();
  editorRefreshControls();
  editorRedrawDirty(kEveryParameter);
}

void Drum2Plugin::setProgramName(char* name) {
  bank->setName(loadRelaxed(curProgram), name);
}

void Drum2Plugin::getProgramName(char* name) {
  copyText(name, bank->record(loadRelaxed(curProgram)).name, kProgramNameSize);
}

void Drum2Plugin::getParameterLabel(VstInt32 /*index*/, char* label) {
  copyText(label, "cm", 8);
}

void Drum2Plugin::getParameterDisplay(VstInt32 /*index*/, char* text) {
  copyText(text, "Some", 8);
}

void Drum2Plugin::getParameterName(VstInt32 /*index*/, char* text) {
  copyText(text, "LVL1", 8);
}

VstInt32 Drum2Plugin::getChunk(void** data, bool isPreset) {
  // The host receives the live bank, not a copy.
  if (isPreset) {
    *data = currentValues();
    return static_cast<VstInt32>(sizeof(float)) * numParams;
  }
  *data = bank->getRecords();
  return bank->byteSize();
}

VstInt32 Drum2Plugin::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  // A chunk holding NaN or infinity is damaged: refused like a wrong size.
  if (isPreset && byteSize == static_cast<VstInt32>(sizeof(float)) * numParams && allFinite(data, kNumParams)) {
    bank->loadValues(loadRelaxed(curProgram), data);
  } else if (byteSize == bank->byteSize() && bankFinite(data, bank->getProgramCount())) {
    // A whole bank, whatever the host called it. The engine keeps pointing
    // at the current program's record, which now holds the loaded values.
    bank->loadBank(data);
  } else {
    updateDisplay();
    return 0;
  }
  engine->selectFilters();
  editorRefreshControls();
  // An open editor shows the loaded values at once, like a program change.
  editorRedrawDirty(kEveryParameter);
  return byteSize;
}

bool Drum2Plugin::canParameterBeAutomated(VstInt32 index) {
  // The filter-mode switches are not automatable.
  return !(isParameter(index) && index % kSlotsPerVoice == kFilterMode);
}

bool Drum2Plugin::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
  if (!isProgram(index)) return false;
  copyText(text, bank->record(index).name, kProgramNameSize);
  return true;
}

VstInt32 Drum2Plugin::processEvents(VstEvents* events) {
  if (!events) return 1;
  bool noteStarted = false;
  // The record declares two entries and holds numEvents: index the list
  // through a pointer, not the declared array.
  VstEvent* const* list = events->events;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const int status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
    const int note = midi->midiData[1] & 0x7F;
    const int velocity = midi->midiData[2] & 0x7F;
    if (status == 0x90 && velocity != 0) {
      engine->noteOn(note - 12, midi->deltaFrames, static_cast<float>(velocity) * kVelocityScale);
      noteStarted = true;
    }
  }
  // Values far out of range can drive NaN or infinity into the reverb,
  // where it would circulate for good: a new note starts from a clean one.
  if (noteStarted && engine->getReverb().holdsRunawayValues()) engine->getReverb().clearBuffers();
  return 1;
}

bool Drum2Plugin::getEffectName(char* name) {
  copyText(name, "Brakkum2", 32);
  return true;
}

bool Drum2Plugin::getVendorString(char* text) {
  copyText(text, "Grumvald Global Entertainment", 64);
  return true;
}

bool Drum2Plugin::getProductString(char* text) {
  copyText(text, "GV's Brakkum2", 64);
  return true;
}

VstInt32 Drum2Plugin::getVendorVersion() {
  return 1000;
}

VstInt32 Drum2Plugin::canDo(char* text) {
  if (!text) return -1;
  for (const char* known : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
    if (std::strcmp(text, known) == 0) return 1;
  return -1;
}
