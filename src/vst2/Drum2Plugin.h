// Brakkum2's VST 2.4 plug-in object: identity, programs, parameters,
// chunks, events and audio, mapped onto Drum2Instrument (and the editor,
// where the build has one).
#pragma once

#include <memory>

#include "Drum2Instrument.h"
#include "InstrumentEffect.h"

class Drum2Plugin : public InstrumentEffect {
 public:
  explicit Drum2Plugin(audioMasterCallback audioMaster);
  ~Drum2Plugin() override;

  void open() override {}
  void close() override {}
  void suspend() override {}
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
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  VstInt32 processEvents(VstEvents* events) override;

  Drum2Engine& getEngine() { return instrument->getEngine(); }
  ProgramBank& getBank() { return instrument->getBank(); }
  Drum2Instrument& getInstrument() { return *instrument; }

 protected:
  void reserveFrames(VstInt32 frames) override;

 private:
  // Where the editor is told of changes (nothing when it could not be made).
  /// A parameter's stored value changed to `value`: its controls take it
  /// and show it while the window is open.
  void editorParameterChanged(VstInt32 index, float value);
  /// Every control is set anew from the current program and shown.
  void editorRefreshControls();

  std::unique_ptr<Drum2Instrument> instrument;
};
