// Trommex's VST 2.4 plug-in object: identity, parameter names and texts,
// chunk, events and audio, mapped onto DrumInstrument (and the editor, where
// the build has one).
#pragma once

#include "DrumInstrument.h"
#include "InstrumentEffect.h"

// Owns its DrumInstrument by value and keeps the only program's name itself; editor updates go
// through the Vst2EditorAdapter that the constructor made, when it made one.
class DrumPlugin : public InstrumentEffect {
 public:
  explicit DrumPlugin(audioMasterCallback audioMaster);
  ~DrumPlugin() override;

  void setSampleRate(float rate) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void setProgram(VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  void getParameterName(VstInt32 index, char* text) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
  bool canParameterBeAutomated(VstInt32 index) override;
  VstInt32 processEvents(VstEvents* events) override;

  DrumEngine& getEngine() { return instrument.getEngine(); }
  DrumInstrument& getInstrument() { return instrument; }

 protected:
  void reserveFrames(VstInt32 frames) override;

 private:
  // Both helpers do nothing when no editor exists, so callers need not check.
  void editorParameterChanged(VstInt32 index, float value);
  void editorRefreshControls();

  // Every audio, parameter and chunk call is forwarded to this instrument.
  DrumInstrument instrument;
  // Holds 24 characters plus a terminator; the name methods pass 24 to copyText.
  char programName[25] = {};
};
