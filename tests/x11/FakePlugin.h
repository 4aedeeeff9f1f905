// A plug-in object for the toolkit tests on both window systems: it stores
// its parameters and tells its editor, as the plug-ins do, and its host
// records every automation the editor reports. Its editor is driven through
// the VST 2.4 adapter, as the plug-ins' editors are.
#pragma once

#include <utility>
#include <vector>

#include "AudioEffectX.h"
#include "GuiEditor.h"
#include "Vst2EditorAdapter.h"

namespace toolkit_test {

// What the host was told through audioMasterAutomate: (index, value).
inline std::vector<std::pair<int, float>> automations;

class FakePlugin : public AudioEffectX {
 public:
  static constexpr int kParams = 8;

  FakePlugin() : AudioEffectX(recordingHost, 1, kParams), adapter(new Vst2EditorAdapter(this)) { editor = adapter; }
  void processReplacing(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) override {}
  void setParameter(VstInt32 index, float value) override {
    setCalls.push_back({index, value});
    if (index >= 0 && index < kParams) stored[index] = value;
    if (guiEditor) guiEditor->parameterChanged(index, value);
  }
  float getParameter(VstInt32 index) override { return index >= 0 && index < kParams ? stored[index] : 0.0f; }
  // What an editor of this plug-in is made with.
  GuiEditorModel& model() { return *adapter; }
  void attach(GuiEditor* owned) {
    adapter->setEditor(owned);
    guiEditor = owned;
  }

  std::vector<std::pair<int, float>> setCalls;
  float stored[kParams] = {};

 private:
  static VstIntPtr VSTCALLBACK recordingHost(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                             void* /*ptr*/, float opt) {
    if (opcode == audioMasterAutomate) automations.push_back({index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
  }

  Vst2EditorAdapter* adapter;
  GuiEditor* guiEditor = nullptr;
};

}  // namespace toolkit_test
