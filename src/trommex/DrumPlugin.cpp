#include "DrumPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "RelaxedAccess.h"

#ifdef _WIN32
#include "DrumEditor.h"
#endif

using namespace trommex;

namespace {

constexpr const char* kSlotNames[14] = {"Pitch", "Mod Amt", "Mod Rte", "Release", "Vol",   "Filter", "Cut",
                                        "Res",   "Release", "Vol",     "Pan",     "Crush", "Vol",    "Note"};

constexpr double kDefaultSampleRate = 44100.0;

constexpr InstrumentIdentity kIdentity = {0x0053696E, "BRAKKUM", "Grumvald Global Entertainment", "BRAKKUM", 1000};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new (std::nothrow) DrumPlugin(audioMaster);
}

DrumPlugin::DrumPlugin(audioMasterCallback audioMaster) : InstrumentEffect(audioMaster, 1, kNumParams, kIdentity) {
  copyText(programName, "Default", 24);
  // The engine starts at the plug-in's default rate, so a host that renders
  // or triggers before sending its rate gets sound, not a division by zero.
  engine = new DrumEngine(kDefaultSampleRate);
#ifdef _WIN32
  // Only the Windows builds have an editor window.
  editor = new (std::nothrow) DrumEditor(this);
#endif
  setFlag(effFlagsHasEditor, editor != nullptr);
  editorRefreshControls();
}

DrumPlugin::~DrumPlugin() {
  delete engine;
}

#ifdef _WIN32
void DrumPlugin::editorParameterChanged(VstInt32 index, float value) {
  if (editor) static_cast<DrumEditor*>(editor)->parameterChanged(index, value);
}

void DrumPlugin::editorRefreshControls() {
  if (editor) static_cast<DrumEditor*>(editor)->refreshControls();
}
#else
void DrumPlugin::editorParameterChanged(VstInt32 /*index*/, float /*value*/) {}

void DrumPlugin::editorRefreshControls() {}
#endif

void DrumPlugin::reserveFrames(VstInt32 frames) {
  // Blocks up to this long render side by side; longer ones render voice by
  // voice.
  engine->reserveFrames(frames);
}

void DrumPlugin::setSampleRate(float rate) {
  sampleRate = rate;
  // The engine divides by its rate, and a NaN would stay in the filters for
  // good: it keeps its last usable rate when a host sends zero or worse.
  if (!isUsableRate(rate)) return;
  if (static_cast<double>(rate) != loadRelaxed(engine->sampleRate)) {
    storeRelaxed(engine->sampleRate, static_cast<double>(rate));
    engine->parameterUpdated(100);
  }
}

void DrumPlugin::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
  if (!outputs || sampleFrames <= 0 || !outputs[0] || !outputs[1]) return;
  std::memset(outputs[0], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
  std::memset(outputs[1], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
  engine->renderBlock(outputs[0], outputs[1], sampleFrames);
}

void DrumPlugin::setParameter(VstInt32 index, float value) {
  // NaN or infinity is no setting a host can mean, and once in the filters
  // it would never leave them: such a value is ignored altogether.
  if (!std::isfinite(value)) return;
  if (index >= 0 && index < engine->numParams) {
    storeRelaxed(engine->params[index], value);
    engine->parameterUpdated(index);
  }
  editorParameterChanged(index, value);
}

float DrumPlugin::getParameter(VstInt32 index) {
  if (index >= 0 && index < engine->numParams) return loadRelaxed(engine->params[index]);
  return 0.0f;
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
  copyText(text, kSlotNames[index % kSlotsPerVoice], 8);
}

VstInt32 DrumPlugin::getChunk(void** data, bool /*isPreset*/) {
  *data = engine->params;
  return static_cast<VstInt32>(sizeof(float)) * engine->numParams;
}

VstInt32 DrumPlugin::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/) {
  if (byteSize != static_cast<VstInt32>(sizeof(float)) * engine->numParams) return 0;
  // A chunk holding NaN or infinity is damaged: refused like a wrong size.
  if (!allFinite(data, static_cast<size_t>(engine->numParams))) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < engine->numParams; ++i) {
    float value;
    std::memcpy(&value, bytes + 4 * i, sizeof(value));
    storeRelaxed(engine->params[i], value);
  }
  engine->parameterUpdated(100);
  editorRefreshControls();
  return byteSize;
}

bool DrumPlugin::canParameterBeAutomated(VstInt32 index) {
  return index < 0 || index % kSlotsPerVoice != kFilter;
}

VstInt32 DrumPlugin::processEvents(VstEvents* events) {
  forEachNoteOn(events, [this](int note, int velocity, VstInt32 deltaFrames) {
    engine->noteOn(note, deltaFrames, static_cast<float>(velocity) * 0.0078125f);
  });
  return 1;
}
