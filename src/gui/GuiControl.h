// Base of every on-screen element of an editor: a rectangle in the editor
// window, optionally bound to one plug-in parameter, receiving the mouse
// events the editor routes to it and drawing itself when dirty.
#pragma once

#include "GuiPlatform.h"
#include "RelaxedAccess.h"

class GuiEditor;
struct GuiEditorPolicy;

class GuiControl {
 public:
  GuiControl(int x, int y, int width, int height);
  virtual ~GuiControl() = default;
  GuiControl(const GuiControl&) = delete;
  GuiControl& operator=(const GuiControl&) = delete;

  // Mouse events; button is always 0 (left), positions are client
  // coordinates of the editor window (outside the control while dragging).
  virtual void onMouseDown(int /*button*/, int /*x*/, int /*y*/) {}
  virtual void onMouseUp(int /*button*/, int /*x*/, int /*y*/) {}
  virtual void onMouseEnter(int /*x*/, int /*y*/) {}
  virtual void onMouseLeave(int /*x*/, int /*y*/) {}
  virtual void onDragEnd(int /*x*/, int /*y*/) {}
  virtual void onDrag(int /*x*/, int /*y*/) {}
  virtual void onMouseWheel(int /*steps*/) {}
  virtual void draw(GuiDrawContext /*dc*/, GuiColour /*foreground*/, GuiColour /*background*/) {}
  // notify false: only the control changes; true: the plug-in is told too.
  virtual void setValue(float value, bool notify) = 0;
  virtual float getValue() = 0;

  // Called by GuiEditor::addControl.
  void bind(GuiEditor* owner, int index, bool automateChanges);

  // Strict hit test: the left column and top row are outside.
  bool contains(int px, int py) const { return px > x && px < x + width && py > y && py < y + height; }
  int getParamIndex() const { return paramIndex; }
  // The rectangle: left and top inclusive, right and bottom exclusive.
  int getLeft() const { return x; }
  int getTop() const { return y; }
  int getRight() const { return x + width; }
  int getBottom() const { return y + height; }
  bool isDirty() const { return loadRelaxed(dirty); }
  void setDirty() { storeRelaxed(dirty, true); }

  friend void paintControl(GuiControl& control, GuiDrawContext dc, GuiColour foreground, GuiColour background,
                           const GuiEditorPolicy& policy);

 protected:
  // Tells the plug-in about a value the user chose (already stored), as an
  // edit of the bound parameter (GuiEditor::reportEdit), and marks the
  // control dirty.
  void reportValue(float reported);
  // The same without marking the control.
  void reportEdit(float reported);

  // The value and the dirty flag are written on the host's parameter thread
  // (through parameterChanged) as well as on the window thread.
  float currentValue() const { return loadRelaxed(value); }
  void storeValue(float newValue) { storeRelaxed(value, newValue); }

  int x;
  int y;
  int width;
  int height;
  float value = 0.0f;
  int paramIndex = -1;
  GuiEditor* editor = nullptr;
  bool automate = false;
  bool dirty = true;
  bool hover = false;
  bool pressed = false;
  bool oval = false;
  // Whether paintControl erases under the control (heeded where the
  // editor's policy lets controls keep their background).
  bool erase = true;
};

// Erases (rectangle or ellipse) and draws a dirty control, clearing its dirty
// flag; a clean control is left alone. The flag is cleared before drawing, so
// a value set on another thread while the control draws marks it again.
void paintControl(GuiControl& control, GuiDrawContext dc, GuiColour foreground, GuiColour background,
                  const GuiEditorPolicy& policy);
