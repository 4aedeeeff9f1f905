// Editor base of both plug-ins: owns one child window of class "GVGui" inside
// the host's window and the ordered list of controls, and routes the
// window's paint and mouse messages to those controls. A plug-in's editor
// derives from it and only builds its controls.
#pragma once

#include <windows.h>

#include <vector>

#include "AEffEditor.h"
#include "GuiControl.h"

class GuiEditor : public AEffEditor {
 public:
  GuiEditor(AudioEffect* effect, int width, int height);
  ~GuiEditor() override;
  GuiEditor(const GuiEditor&) = delete;
  GuiEditor& operator=(const GuiEditor&) = delete;

  bool getRect(ERect** rect) override;
  // Creates and shows the child window; answers true even when creation failed.
  bool open(void* ptr) override;
  void close() override;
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
  // Full repaint through BeginPaint: background, then every control.
  void paintWindow();
  // Draws the controls whose dirty flag is set through a GetDC context.
  void redrawDirty();

  // The child window while open, else null; safe to read from any thread.
  HWND getWindow() const { return loadRelaxed(window); }
  int getNumControls() const { return static_cast<int>(controls.size()); }
  // The control added index-th (0 = first); the editor keeps owning it.
  GuiControl* getControl(int index) const { return controls[static_cast<size_t>(index)]; }

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  ERect rect;
  RECT clientRect;
  HWND window = nullptr;
  COLORREF foreColor = RGB(0, 0, 0);
  COLORREF backColor = RGB(250, 250, 250);
  COLORREF windowColor = RGB(150, 150, 150);
  int width;
  int height;
  // Second generation: the background picture, painted instead of the colour
  // fill when useBackgroundBitmap is set. Borrowed from the derived editor.
  HBITMAP backgroundBitmap = nullptr;
  bool useBackgroundBitmap = false;

 private:
  void mouseMove(int x, int y);
  void buttonDown(int x, int y);
  void buttonUp(int x, int y);
  void mouseWheel(int screenX, int screenY, int distance);
  void destroyWindow();

  std::vector<GuiControl*> controls;
  GuiControl* hoverControl = nullptr;
  GuiControl* captureControl = nullptr;
  HINSTANCE instance;
};
