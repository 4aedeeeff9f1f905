#include "Drum2Plugin.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "FactoryPrograms.h"
#include "RelaxedAccess.h"

#ifdef _WIN32
#include "Drum2Editor.h"
#endif

using namespace brakkum2;

namespace {

constexpr InstrumentIdentity kIdentity = {fourCharCode('G', 'V', 'B', 'K'), "Brakkum2", "Grumvald Global Entertainment",
                                          "GV's Brakkum2", 1000};

constexpr double kDefaultSampleRate = 44100.0;
// The float nearest to 1/127: velocity 127 gives exactly 1.
constexpr float kVelocityScale = 1.0f / 127.0f;

bool isParameter(VstInt32 index) {
  return index >= 0 && index < kNumParams;
}
bool isProgram(VstInt32 index) {
  return index >= 0 && index < kNumPrograms;
}

// False when a bank chunk's values hold NaN or infinity (names may be any bytes).
bool bankFinite(const void* data, int32_t programCount) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int32_t p = 0; p < programCount; ++p)
    if (!InstrumentEffect::allFinite(
            bytes + sizeof(ProgramRecord) * static_cast<size_t>(p) + offsetof(ProgramRecord, values), kNumParams))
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

Drum2Plugin::Drum2Plugin(audioMasterCallback audioMaster)
    : InstrumentEffect(audioMaster, kNumPrograms, kNumParams, kIdentity) {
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

void Drum2Plugin::reserveFrames(VstInt32 frames) {
  // Longer blocks have the send buffers sized by the first such block.
  engine->reserveSendBuffers(frames);
}

void Drum2Plugin::setSampleRate(float rate) {
  sampleRate = rate;
  // The voices divide by the engine's rate, and a NaN would stay in the
  // filters and the reverb for good: the engine keeps its last usable rate
  // when a host sends zero, a negative rate, NaN or infinity.
  if (!isUsableRate(rate)) return;
  storeRelaxed(engine->sampleRate, static_cast<double>(rate));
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
  bool noteStarted = false;
  forEachNoteOn(events, [this, &noteStarted](int note, int velocity, VstInt32 deltaFrames) {
    engine->noteOn(note - 12, deltaFrames, static_cast<float>(velocity) * kVelocityScale);
    noteStarted = true;
  });
  // Values far out of range can drive NaN or infinity into the reverb,
  // where it would circulate for good: a new note starts from a clean one.
  if (noteStarted && engine->getReverb().holdsRunawayValues()) engine->getReverb().clearBuffers();
  return 1;
}
