// One open LV2 UI of a drum instrument: the instrument's own X11 editor
// inside the host's window (ui:parent), driven by the host's idle calls
// (ui:idleInterface), talking to the plug-in through its ports only. It is
// the editor's model (GuiEditorModel) over the control ports: no plug-in
// object and no engine live in the UI's library.
//   - port_event (a control's value, float protocol): kept as the port's
//     value, and the editor's controls take it; the next idle draws them.
//     Nothing goes back to the host: it sent the value.
//   - a user's edit: each value goes to the control's port through the
//     host's write function, step by step as a VST 2.4 host hears them.
//     The filter choices, which VST 2.4 hosts are not told of, go to their
//     ports too: in LV2 the ports are the state.
//   - idle: the editor's idle; non-zero once the editor's window is gone.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GuiEditorModel.h"
#include "InstrumentBuild.h"

class GuiEditor;

class Lv2EditorUi final : public GuiEditorModel {
 public:
  // The plug-in of this UI library: its description and its editor (no
  // instrument: the UI's library holds no engine). Defined by each
  // library's entry. The UI finds its plug-in here, never through the
  // descriptor the host hands to instantiate (a host may pass a copy of it).
  static const InstrumentBuild& plugin();

  /// The descriptor of UI `uri` (which must outlive it; a string literal
  /// does) for this library's plug-in.
  static LV2UI_Descriptor descriptor(const char* uri);

  /// Opens the editor in the host's window. Null when the host names
  /// another plug-in, offers no ui:parent or no ui:idleInterface, or the
  /// editor cannot open there (no display, no such window).
  static Lv2EditorUi* create(const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
                             const LV2_Feature* const* features);
  /// Closes the editor and destroys its window.
  ~Lv2EditorUi();
  Lv2EditorUi(const Lv2EditorUi&) = delete;
  Lv2EditorUi& operator=(const Lv2EditorUi&) = delete;

  /// A control port's value from the host (float protocol); anything else
  /// is ignored, and so is a value that is not finite.
  void portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
  /// Handles the window's pending events and draws what changed: 0 while
  /// the editor's window lives, 1 once it is gone (the host destroyed its
  /// parent).
  int idle();

  /// The editor's X11 window (the host's widget), 0 once gone.
  unsigned long window() const;

  // GuiEditorModel
  int parameterCount() override;
  float parameterValue(int index) override;
  std::string parameterName(int index) override;
  void beginEdit(int index) override;
  void performEdit(int index, float value, bool automate) override;
  void endEdit(int index) override;

 private:
  Lv2EditorUi(LV2UI_Write_Function write, LV2UI_Controller controller);

  const LV2UI_Write_Function write;
  const LV2UI_Controller controller;
  // Each control port's value: the last one the host sent or was sent.
  std::vector<float> values;
  std::unique_ptr<GuiEditor> editor;
  bool editorOpen = false;
};
