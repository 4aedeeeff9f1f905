#include "Drum2Plugin.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "Brakkum2Description.h"
#include "Drum2Editor.h"
#include "Drum2Slots.h"
#include "RelaxedAccess.h"
#include "Vst2EditorAdapter.h"

using namespace brakkum2;

namespace {

bool isProgram(VstInt32 index) {
  return index >= 0 && index < kNumPrograms;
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
    : InstrumentEffect(audioMaster, kNumPrograms, kNumParams, brakkum2Description()) {
  curProgram = 0;
  instrument = std::make_unique<Drum2Instrument>();
  editor = Vst2EditorAdapter::make<Drum2Editor>(this);
  setFlag(effFlagsHasEditor, editor != nullptr);
  editorRefreshControls();
}

Drum2Plugin::~Drum2Plugin() = default;

void Drum2Plugin::editorParameterChanged(VstInt32 index, float value) {
  // The editor's policy shows the change at once: drawn on the window's
  // thread, repainted soon by that thread when it arrives on another.
  if (editor) static_cast<Vst2EditorAdapter*>(editor)->hostChanged(index, value);
}

void Drum2Plugin::editorRefreshControls() {
  if (editor) static_cast<Vst2EditorAdapter*>(editor)->hostReloaded();
}

void Drum2Plugin::reserveFrames(VstInt32 frames) {
  // Longer blocks have the send buffers sized by the first such block.
  instrument->reserveFrames(frames);
}

void Drum2Plugin::setSampleRate(float rate) {
  sampleRate = rate;
  instrument->setSampleRate(static_cast<double>(rate));
}

void Drum2Plugin::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
  if (!outputs || sampleFrames <= 0 || !outputs[0] || !outputs[1]) return;
  instrument->render(outputs[0], outputs[1], sampleFrames);
}

void Drum2Plugin::setParameter(VstInt32 index, float value) {
  if (!instrument->setParameter(index, value)) return;
  editorParameterChanged(index, value);
}

float Drum2Plugin::getParameter(VstInt32 index) {
  return instrument->getParameter(index);
}

void Drum2Plugin::setProgram(VstInt32 program) {
  if (!isProgram(program)) return;
  storeRelaxed(curProgram, program);
  instrument->setProgram(program);
  editorRefreshControls();
}

void Drum2Plugin::setProgramName(char* name) {
  instrument->getBank().setName(instrument->getProgram(), name);
}

void Drum2Plugin::getProgramName(char* name) {
  copyText(name, instrument->getBank().record(instrument->getProgram()).name, kProgramNameSize);
}

void Drum2Plugin::getParameterLabel(VstInt32 /*index*/, char* label) {
  copyText(label, "cm", 8);
}

void Drum2Plugin::getParameterDisplay(VstInt32 /*index*/, char* text) {
  copyText(text, "Some", 8);
}

void Drum2Plugin::getParameterName(VstInt32 /*index*/, char* text) {
  copyText(text, kHostParameterName, 8);
}

VstInt32 Drum2Plugin::getChunk(void** data, bool isPreset) {
  // The host receives the live bank, not a copy.
  if (isPreset) {
    *data = instrument->currentValues();
    return Drum2Instrument::kPresetBytes;
  }
  *data = instrument->getBank().getRecords();
  return Drum2Instrument::kBankBytes;
}

VstInt32 Drum2Plugin::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  if (!instrument->loadChunk(data, byteSize, isPreset)) {
    updateDisplay();
    return 0;
  }
  // An open editor shows the loaded values at once, like a program change.
  editorRefreshControls();
  return byteSize;
}

bool Drum2Plugin::canParameterBeAutomated(VstInt32 index) {
  // The filter-mode switches are not automatable.
  return index < 0 || index >= kNumParams || kSlots[index % kSlotsPerVoice].automatable;
}

bool Drum2Plugin::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
  if (!isProgram(index)) return false;
  copyText(text, instrument->getBank().record(index).name, kProgramNameSize);
  return true;
}

VstInt32 Drum2Plugin::processEvents(VstEvents* events) {
  forEachNoteOn(events, [this](int note, int velocity, VstInt32 deltaFrames) {
    instrument->noteOn(note, velocity, deltaFrames);
  });
  return 1;
}
