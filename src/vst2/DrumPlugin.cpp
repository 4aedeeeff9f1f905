/*
 * Adapts a single-program drum instrument to the VST 2 calls. Audio, parameters, the chunk and
 * MIDI note-ons are forwarded to the owned DrumInstrument, and each parameter write or chunk load
 * is then mirrored to the editor adapter when one was created. The only program exists as a stored
 * name, and parameter labels and display text are produced here from slot tables and the
 * instrument's values.
 */
#include "DrumPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "DrumEditor.h"
#include "DrumSlots.h"
#include "TrommexDescription.h"
#include "Vst2EditorAdapter.h"

using namespace trommex;

// nothrow new hands the host null instead of throwing when memory runs out.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new (std::nothrow) DrumPlugin(audioMaster);
}

// One program is declared to the base, which is why setProgram does nothing.
DrumPlugin::DrumPlugin(audioMasterCallback audioMaster)
    : InstrumentEffect(audioMaster, 1, kNumParams, builtTrommexDescription()) {
  copyText(programName, "Default", 24);
  editor = Vst2EditorAdapter::make<DrumEditor>(this);
  setFlag(effFlagsHasEditor, editor != nullptr);
  // Loads the new editor's controls from the instrument's initial values.
  editorRefreshControls();
}

DrumPlugin::~DrumPlugin() = default;

void DrumPlugin::editorParameterChanged(VstInt32 index, float value) {
  if (editor) static_cast<Vst2EditorAdapter*>(editor)->hostChanged(index, value);
}

void DrumPlugin::editorRefreshControls() {
  if (editor) static_cast<Vst2EditorAdapter*>(editor)->hostReloaded();
}

void DrumPlugin::reserveFrames(VstInt32 frames) {
  instrument.reserveFrames(frames);
}

void DrumPlugin::setSampleRate(float rate) {
  sampleRate = rate;
  instrument.setSampleRate(static_cast<double>(rate));
}

void DrumPlugin::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
  if (!outputs || sampleFrames <= 0 || !outputs[0] || !outputs[1]) return;
  instrument.render(outputs[0], outputs[1], sampleFrames);
}

void DrumPlugin::setParameter(VstInt32 index, float value) {
  // A NaN or infinite value is ignored altogether, the editor included.
  if (!std::isfinite(value)) return;
  instrument.setParameter(index, value);
  editorParameterChanged(index, value);
}

float DrumPlugin::getParameter(VstInt32 index) {
  return instrument.getParameter(index);
}

void DrumPlugin::setProgram(VstInt32 /*program*/) {}

void DrumPlugin::setProgramName(char* name) {
  copyText(programName, name, 24);
}

void DrumPlugin::getProgramName(char* name) {
  copyText(name, programName, 24);
}

void DrumPlugin::getParameterLabel(VstInt32 /*index*/, char* label) {
  copyText(label, "Ynk", 8);
}

void DrumPlugin::getParameterDisplay(VstInt32 index, char* text) {
  // The number the editor's value box shows: trunc(value x 100).
  float scaled = getParameter(index) * 100.0f;
  int shown = 0;
  if (std::isfinite(scaled)) {
    // Scaled values at or above the top limit show 2147483647 and those at or below the bottom
    // limit show the lowest int; all others truncate toward zero, so 0.257 shows "25" and -0.5
    // shows "-50".
    if (scaled >= 2147483520.0f)
      shown = 2147483647;
    else if (scaled <= -2147483648.0f)
      shown = -2147483647 - 1;
    else
      shown = static_cast<int>(scaled);
  }
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%i", shown);
  copyText(text, buffer, 8);
}

void DrumPlugin::getParameterName(VstInt32 index, char* text) {
  if (index < 0) return;
  // An index and that index plus kSlotsPerVoice share a slot and therefore the same short name; a
  // negative index leaves text untouched.
  copyText(text, kShortNames[index % kSlotsPerVoice], 8);
}

VstInt32 DrumPlugin::getChunk(void** data, bool /*isPreset*/) {
  // The host receives the live store, not a copy.
  *data = instrument.chunkData();
  return DrumInstrument::kChunkBytes;
}

VstInt32 DrumPlugin::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/) {
  // A rejected chunk answers 0 and leaves the editor as it was.
  if (!instrument.loadChunk(data, byteSize)) return 0;
  editorRefreshControls();
  return byteSize;
}

bool DrumPlugin::canParameterBeAutomated(VstInt32 index) {
  // Negative indexes answer true; otherwise the automatable flag of the slot at index %
  // kSlotsPerVoice decides.
  return index < 0 || kSlots[index % kSlotsPerVoice].automatable;
}

VstInt32 DrumPlugin::processEvents(VstEvents* events) {
  forEachNoteOn(
      events, [this](int note, int velocity, VstInt32 deltaFrames) { instrument.noteOn(note, velocity, deltaFrames); });
  // Returns 1 regardless of how many note-ons were found.
  return 1;
}
