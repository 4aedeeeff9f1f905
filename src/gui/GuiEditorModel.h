// The toolkit's one view of the plug-in behind an editor, whatever the
// plug-in format: its parameters, and the user's edits going out. Each
// format supplies it in a thin adapter of its own (VST 2.4:
// src/vst2/Vst2EditorAdapter, VST3: src/vst3/Vst3EditorView, CLAP:
// src/clap/ClapGui, LV2: src/lv2/ui/Lv2EditorUi); the editor classes and
// controls know nothing else of the plug-in.
//
// Parameters are numbered 0 to parameterCount() - 1, with the values the
// controls store (normally 0 to 1; what a control does with a value outside
// that is its own rule).
//
// The editor calls the model only on the thread that drives its window:
// inside the host's open, idle and close calls (X11), the window's
// messages (Windows), and refreshControls. Closing or destroying the
// editor in the middle of a drag ends its gesture (endEdit) there, so the
// model must outlive the editor.
//
// A user's edit of one parameter arrives as a gesture: beginEdit(index),
// one or more performEdit(index, value, automate), endEdit(index). A drag
// is one gesture from the first value it changes to the button's release
// (or the window's closing); a wheel step, a switch's click or a selector's
// choice is a gesture of one value. A press that changes nothing makes no
// gesture. Gestures never overlap: one has ended before the next begins.
//
// `automate` is the binding's choice (GuiEditor::addControl): true for the
// controls whose changes a host records as automation, false for the
// filter choices, which VST 2.4 hosts are not told of (setParameter
// without audioMasterAutomate). Formats without that distinction send the
// value either way.
//
// The other way round, the format's adapter tells the editor of the host's
// changes with GuiEditor::hostChanged(index, value) and
// GuiEditor::hostReloaded() (see GuiEditor.h); the editor never asks the
// model to notify it.
#pragma once

#include <string>

class GuiEditorModel {
 public:
  // How many parameters the plug-in has.
  virtual int parameterCount() = 0;
  // The current value of parameter `index`, as the plug-in holds it (what
  // refreshControls loads every control from).
  virtual float parameterValue(int index) = 0;
  // The text a control shows for parameter `index` where it shows one:
  // the row captions of Trommex's editor (at most 8 characters, "Pitch").
  virtual std::string parameterName(int index) = 0;

  // The user grabbed parameter `index`.
  virtual void beginEdit(int index) = 0;
  // The user set parameter `index` to `value` (the plug-in takes it and the
  // host hears of it); always between beginEdit and endEdit of `index`.
  virtual void performEdit(int index, float value, bool automate) = 0;
  // The user let go of parameter `index`.
  virtual void endEdit(int index) = 0;

 protected:
  // Not deleted through this interface: the adapter owns itself.
  ~GuiEditorModel() = default;
};
