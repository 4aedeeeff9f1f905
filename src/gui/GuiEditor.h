// Editor base of both plug-ins: owns one child window inside the host's
// window (GuiWindow, one implementation per window system) and the ordered
// list of controls, and routes the window's paint and pointer input to those
// controls. A plug-in's editor derives from it and only builds its controls.
#pragma once

#include <vector>

#include "AEffEditor.h"
#include "GuiCanvas.h"
#include "GuiControl.h"
#include "GuiWindow.h"

class GuiEditor : public AEffEditor {
 public:
  GuiEditor(AudioEffect* effect, int width, int height);
  ~GuiEditor() override;
  GuiEditor(const GuiEditor&) = delete;
  GuiEditor& operator=(const GuiEditor&) = delete;

  bool getRect(ERect** rect) override;
  // Creates and shows the child window inside the parent (a window handle
  // on Windows, an X11 Window id on Linux). Windows answers true even when
  // creation failed; the X11 build answers false, and stays closed, when it
  // cannot reach the display or the parent.
  bool open(void* ptr) override;
  void close() override;
  // X11: handles the window's pending events and draws the dirty controls.
  // Windows: nothing (messages arrive by themselves).
  void idle() override;
  bool onKeyDown(VstKeyCode& /*keyCode*/) override { return false; }
  bool onKeyUp(VstKeyCode& /*keyCode*/) override { return false; }
  bool onWheel(float /*distance*/) override { return false; }
  bool setKnobMode(VstInt32 /*val*/) override { return false; }

  // Binds a control to a parameter and appends it; the editor owns it from
  // then on. The order of adding is the drawing and hit-test order.
  void addControl(GuiControl* control, int paramIndex, bool automate);
  // A parameter changed (from the host or a control): every control bound to
  // it that differs by more than 0.0001 takes the value, without notifying.
  void parameterChanged(int index, float value);
  // Loads every control from the plug-in's current parameter values.
  void refreshControls();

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
  ERect rect;
  GuiColour foreColor = guiRgb(0, 0, 0);
  GuiColour backColor = guiRgb(250, 250, 250);
  GuiColour windowColor = guiRgb(150, 150, 150);
  int width;
  int height;
  // Second generation: the background picture, painted instead of the colour
  // fill when useBackgroundBitmap is set. Borrowed from the derived editor.
  GuiBitmap backgroundBitmap = nullptr;
  bool useBackgroundBitmap = false;

 private:
  void mouseMove(int x, int y);
  void buttonDown(int x, int y);
  void buttonUp(int x, int y);
  void closeWindow();

  GuiWindow window;
  std::vector<GuiControl*> controls;
  GuiControl* hoverControl = nullptr;
  GuiControl* captureControl = nullptr;
};
