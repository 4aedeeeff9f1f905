// The VST 2.4 side of an editor: the AEffEditor the host opens, sizes, idles
// and closes through the editor opcodes, forwarding to the toolkit's
// format-free editor (GuiEditor), and that editor's model over the plug-in
// object: values from getParameter, names from getParameterName, and a
// user's edit as the host hears it from these VST 2.4 plug-ins:
//   beginEdit        -> nothing (the editors never bracketed their changes;
//                       hosts record automation from audioMasterAutomate)
//   performEdit      -> setParameterAutomated (the plug-in's setParameter,
//                       then audioMasterAutomate), or setParameter alone
//                       where the control does not automate
//   endEdit          -> nothing
// The plug-in tells the editor of the host's changes through hostChanged
// and hostReloaded.
#pragma once

#include <memory>
#include <new>
#include <string>

#include "AEffEditor.h"
#include "GuiEditorModel.h"

class AudioEffectX;
class GuiEditor;

class Vst2EditorAdapter : public AEffEditor, public GuiEditorModel {
 public:
  explicit Vst2EditorAdapter(AudioEffectX* effect);
  // Deletes the editor (closing its window first).
  ~Vst2EditorAdapter() override;
  Vst2EditorAdapter(const Vst2EditorAdapter&) = delete;
  Vst2EditorAdapter& operator=(const Vst2EditorAdapter&) = delete;

  // An adapter with a new Editor (a GuiEditor made from its model), or
  // null when either cannot be made.
  template <class Editor>
  static Vst2EditorAdapter* make(AudioEffectX* effect) {
    std::unique_ptr<Vst2EditorAdapter> adapter(new (std::nothrow) Vst2EditorAdapter(effect));
    if (!adapter) return nullptr;
    adapter->editor = new (std::nothrow) Editor(*adapter);
    if (!adapter->editor) return nullptr;
    return adapter.release();
  }
  // Gives the adapter an editor made with it as its model; owned from now
  // on (a previous one is deleted).
  void setEditor(GuiEditor* owned);
  GuiEditor* getGuiEditor() const { return editor; }

  // The host's changes, for the plug-in to pass on (any thread).
  void hostChanged(int index, float value);
  void hostReloaded();
  // Every control loaded from the plug-in, nothing shown.
  void refreshControls();

  // AEffEditor
  bool getRect(ERect** rect) override;
  bool open(void* ptr) override;
  void close() override;
  bool isOpen() override;
  void idle() override;

  // GuiEditorModel
  int parameterCount() override;
  float parameterValue(int index) override;
  std::string parameterName(int index) override;
  void beginEdit(int index) override;
  void performEdit(int index, float value, bool automate) override;
  void endEdit(int index) override;

 private:
  AudioEffectX* plugin;
  GuiEditor* editor = nullptr;
  ERect rect = {};
};
