// Editor base of both plug-ins: owns one child window inside the host's
// window (GuiWindow) and the ordered list of controls, routes the window's
// paint and pointer input to those controls, and talks to the plug-in only
// through its GuiEditorModel. A plug-in's editor derives from it and only
// builds its controls; each plug-in format drives it from an adapter of its
// own (VST 2.4: src/vst2/Vst2EditorAdapter; VST3: src/vst3/Vst3EditorView;
// CLAP: src/clap/ClapGui; LV2: src/lv2/ui/Lv2EditorUi).
//
// What a format's adapter calls:
//   - open(parent), idle(), close(): on the thread that shows the editor;
//     getWidth()/getHeight() are the window's fixed size.
//   - hostChanged(index, value): the host set a parameter (any thread);
//     hostReloaded(): the host replaced every value (a program, a state).
//   - refreshControls(): every control loaded from the model without
//     showing anything (the editor's first values).
#pragma once

#include <vector>

#include "GuiCanvas.h"
#include "GuiControl.h"
#include "GuiEditorModel.h"
#include "GuiEditorPolicy.h"
#include "GuiWindow.h"

class GuiEditor {
 public:
  GuiEditor(GuiEditorModel& model, int width, int height, const GuiEditorPolicy& policy = kDrawnEditor);
  virtual ~GuiEditor();
  GuiEditor(const GuiEditor&) = delete;
  GuiEditor& operator=(const GuiEditor&) = delete;

  int getWidth() const { return width; }
  int getHeight() const { return height; }
  const GuiEditorPolicy& getPolicy() const { return policy; }
  GuiEditorModel& getModel() { return model; }

  // Creates and shows the child window inside the parent (a window handle
  // on Windows, an X11 Window id on Linux). Windows answers true even when
  // creation failed; the X11 build answers false, and stays closed, when it
  // cannot reach the display or the parent.
  bool open(void* parent);
  void close();
  bool isOpen() const { return parentWindow != nullptr; }
  // X11: handles the window's pending events and draws the dirty controls.
  // Windows: nothing (messages arrive by themselves).
  void idle();
  // The display connection's file descriptor while open (X11), else -1:
  // see GuiWindow::eventSource.
  int eventSource() const { return window.eventSource(); }

  // The host changed parameter `index` to `value` (from any thread): the
  // controls take it (parameterChanged) and, where the policy says so, show
  // it at once.
  void hostChanged(int index, float value);
  // The host replaced every value: every control is loaded from the model
  // and, where the policy says so, shown at once.
  void hostReloaded();

  // Binds a control to a parameter and appends it; the editor owns it from
  // then on. The order of adding is the drawing and hit-test order.
  // `automate`: whether its edits are automation (see GuiEditorModel).
  void addControl(GuiControl* control, int paramIndex, bool automate);
  // A parameter changed (from the host or a control): every control bound to
  // it that differs by more than 0.0001 takes the value, without notifying.
  void parameterChanged(int index, float value);
  // Loads every control from the model's current parameter values.
  void refreshControls();

  // A control's user edit: goes to the model inside a gesture. While a
  // control holds the pointer the gesture lasts until the button's release;
  // otherwise it is one value long.
  void reportEdit(int index, float value, bool automate);

  GuiControl* controlAt(int x, int y);
  // Full repaint (clipped to the area the window system asks for):
  // background, then every control.
  void paintWindow();
  // Draws the controls whose dirty flag is set.
  void redrawDirty();
  // Has the area repainted from the window's own thread (the selector's
  // list, which lies outside its rectangle).
  void invalidate(int left, int top, int right, int bottom);
  // Controls in the area changed, from any thread (see GuiWindow).
  void showChanges(int left, int top, int right, int bottom);

  // Pointer input in client coordinates, as the window system delivers it;
  // each is followed by redrawDirty. A wheel turn is one step, +1 forward.
  void pointerMoved(int x, int y);
  void buttonPressed(int x, int y);
  void buttonReleased(int x, int y);
  void wheelTurned(int x, int y, int steps);

  // The child window while open, else null; safe to read from any thread.
  GuiNativeWindow getWindow() const { return window.handle(); }
  int getNumControls() const { return static_cast<int>(controls.size()); }
  // The control added index-th (0 = first); the editor keeps owning it.
  GuiControl* getControl(int index) const { return controls[static_cast<size_t>(index)]; }

 protected:
  GuiColour foreColor = guiRgb(0, 0, 0);
  GuiColour backColor = guiRgb(250, 250, 250);
  GuiColour windowColor = guiRgb(150, 150, 150);
  int width;
  int height;
  // The background picture, painted instead of the colour fill when the
  // policy allows it and the editor has one. Borrowed from the derived
  // editor.
  GuiBitmap backgroundBitmap = nullptr;
  bool useBackgroundBitmap = false;

 private:
  void mouseMove(int x, int y);
  void buttonDown(int x, int y);
  void buttonUp(int x, int y);
  void closeWindow();
  // Ends the gesture a drag left open (released, or the window closed).
  void endGesture();
  // Shows the controls of parameter `index` (-1: all) at once, where the
  // policy says so.
  void showParameter(int index);

  GuiEditorModel& model;
  const GuiEditorPolicy policy;
  void* parentWindow = nullptr;
  GuiWindow window;
  std::vector<GuiControl*> controls;
  GuiControl* hoverControl = nullptr;
  GuiControl* captureControl = nullptr;
  // The user's gesture in progress, and its parameter.
  bool gestureOpen = false;
  int gestureIndex = 0;
};
