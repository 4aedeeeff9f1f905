/*
 * Pointer input enters through pointerMoved, buttonPressed, buttonReleased and wheelTurned, is
 * routed by hit test to the controls, and each entry ends with redrawDirty drawing whatever was
 * marked. Controls send edits back through reportEdit, which wraps the model's calls in gestures
 * whose length depends on whether captureControl is set. Host changes come in through hostChanged
 * and hostReloaded, reach the controls without notifying, and are shown at once only where the
 * policy says so. closeWindow resets hover, capture and any open gesture.
 */
#include "GuiEditor.h"

#include "GuiCanvas.h"

// window is built from this->policy, the member copy, which is declared before window and so is
// already initialised here.
GuiEditor::GuiEditor(GuiEditorModel& model, int width, int height, const GuiEditorPolicy& policy)
    : width(width), height(height), model(model), policy(policy), window(*this, this->policy) {
  GuiWindow::editorCreated(this->policy);
}

GuiEditor::~GuiEditor() {
  // The window goes first, so no message can reach a control being deleted.
  if (isOpen()) {
    closeWindow();
    parentWindow = nullptr;
  }
  for (GuiControl* control : controls) delete control;
  controls.clear();
  // Pairs with editorCreated in the constructor, with the same policy.
  GuiWindow::editorDestroyed(policy);
}

bool GuiEditor::open(void* parent) {
  // Reopening without a close drops the old window, its hover and capture, and any open gesture.
  if (isOpen()) closeWindow();
  parentWindow = parent;
  if (!window.open(parent, width, height)) {
    // parentWindow is cleared again, so isOpen stays false after a failed open.
    parentWindow = nullptr;
    return false;
  }
  if (policy.paintOnOpen) paintWindow();
  return true;
}

void GuiEditor::close() {
  closeWindow();
  parentWindow = nullptr;
}

void GuiEditor::idle() {
  window.idle();
}

void GuiEditor::closeWindow() {
  window.close();
  // A drag cut short by closing ends here: the next window starts with no
  // control hovered or holding the capture, and the host hears the end of
  // the gesture.
  hoverControl = nullptr;
  captureControl = nullptr;
  endGesture();
}

void GuiEditor::hostChanged(int index, float value) {
  parameterChanged(index, value);
  showParameter(index);
}

void GuiEditor::hostReloaded() {
  refreshControls();
  showParameter(-1);
}

void GuiEditor::showParameter(int index) {
  // Without showHostChanges, the change waits for the editor's next own drawing.
  if (!policy.showHostChanges) return;
  if (index < 0) {
    showChanges(0, 0, width, height);
    return;
  }
  // The rectangles of the parameter's controls, together.
  bool any = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  for (const GuiControl* control : controls) {
    if (control->getParamIndex() != index) continue;
    const int l = control->getLeft(), t = control->getTop(), r = control->getRight(), b = control->getBottom();
    // Union of the rectangles: controls at (10,10)-(30,30) and (50,5)-(70,20) give (10,5)-(70,30).
    if (!any || l < left) left = l;
    if (!any || t < top) top = t;
    if (!any || r > right) right = r;
    if (!any || b > bottom) bottom = b;
    any = true;
  }
  if (any) showChanges(left, top, right, bottom);
}

void GuiEditor::addControl(GuiControl* control, int paramIndex, bool automate) {
  control->bind(this, paramIndex, automate);
  controls.push_back(control);
}

void GuiEditor::parameterChanged(int index, float value) {
  // Controls bound to no parameter (-1) are never matched.
  if (index < 0) return;
  for (GuiControl* control : controls) {
    if (control->getParamIndex() != index) continue;
    float difference = control->getValue() - value;
    // A value within 0.0001 of what the control holds leaves it untouched and unmarked.
    if (difference > 0.0001f || difference < -0.0001f) control->setValue(value, false);
  }
}

void GuiEditor::refreshControls() {
  // notify false: loading sends no edits back to the model.
  for (GuiControl* control : controls) control->setValue(model.parameterValue(control->getParamIndex()), false);
}

void GuiEditor::reportEdit(int index, float value, bool automate) {
  // An edit of another parameter ends the open gesture first: dragging parameter 3, then an edit
  // of 5, gives endEdit(3), beginEdit(5).
  if (gestureOpen && gestureIndex != index) endGesture();
  if (!gestureOpen) {
    model.beginEdit(index);
    gestureOpen = true;
    gestureIndex = index;
  }
  model.performEdit(index, value, automate);
  // Outside a drag, the gesture is this one value.
  if (!captureControl) endGesture();
}

void GuiEditor::endGesture() {
  // Guarded so buttonUp and closeWindow may both call it when no gesture is open.
  if (!gestureOpen) return;
  gestureOpen = false;
  model.endEdit(gestureIndex);
}

GuiControl* GuiEditor::controlAt(int x, int y) {
  // The first control in adding order wins; contains is strict, so a control's left column and top
  // row hit nothing.
  for (GuiControl* control : controls)
    if (control->contains(x, y)) return control;
  return nullptr;
}

void GuiEditor::paintWindow() {
  if (policy.drawOnlyWhileOpen && !isOpen()) return;
  if (!window.handle()) return;
  GuiDrawContext dc = window.beginPaint();
  // The picture is copied at its own size from (0,0); any part of the window beyond it is not
  // filled.
  if (policy.backgroundPicture && useBackgroundBitmap) {
    int pictureWidth = 0, pictureHeight = 0;
    GuiCanvas::bitmapSize(backgroundBitmap, pictureWidth, pictureHeight);
    GuiCanvas::copyBitmap(dc, 0, 0, pictureWidth, pictureHeight, backgroundBitmap, 0, 0);
  } else {
    GuiCanvas::fillRect(dc, 0, 0, width, height, windowColor);
  }
  for (GuiControl* control : controls) {
    // Every control is marked because the background has just covered them all.
    control->setDirty();
    paintControl(*control, dc, foreColor, backColor, policy);
  }
  window.endPaint(dc);
}

void GuiEditor::redrawDirty() {
  if (policy.drawOnlyWhileOpen && !isOpen()) return;
  if (!window.handle()) return;
  GuiDrawContext dc = window.beginDraw();
  // No background here: each dirty control erases under itself through paintControl.
  for (GuiControl* control : controls) paintControl(*control, dc, foreColor, backColor, policy);
  window.endDraw(dc);
}

void GuiEditor::invalidate(int left, int top, int right, int bottom) {
  window.invalidate(left, top, right, bottom);
}

void GuiEditor::showChanges(int left, int top, int right, int bottom) {
  window.showChanges(left, top, right, bottom);
}

void GuiEditor::pointerMoved(int x, int y) {
  mouseMove(x, y);
  redrawDirty();
}

void GuiEditor::buttonPressed(int x, int y) {
  buttonDown(x, y);
  redrawDirty();
}

void GuiEditor::buttonReleased(int x, int y) {
  buttonUp(x, y);
  redrawDirty();
}

void GuiEditor::wheelTurned(int x, int y, int steps) {
  GuiControl* pointed = controlAt(x, y);
  if (pointed) pointed->onMouseWheel(steps);
  redrawDirty();
}

void GuiEditor::mouseMove(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  // The captured control gets every move, even outside its rectangle.
  if (captureControl) captureControl->onDrag(x, y);
  if (hoverControl && hoverControl != pointed) {
    // Leaving and entering take two moves: the control now under the
    // pointer is entered on the next one.
    hoverControl->onMouseLeave(x, y);
    hoverControl = nullptr;
    return;
  }
  if (!pointed || pointed == hoverControl) return;
  // While one control holds the capture, no other control is entered.
  if (captureControl && captureControl != pointed) return;
  pointed->onMouseEnter(x, y);
  hoverControl = pointed;
}

void GuiEditor::buttonDown(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  if (!pointed) return;
  // onMouseDown runs before captureControl is set, so an edit it reports is a one-value gesture.
  pointed->onMouseDown(0, x, y);
  captureControl = pointed;
  window.setCapture();
}

void GuiEditor::buttonUp(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  // A control that was pressed and released elsewhere gets no onMouseUp; an edit made here stays
  // in the gesture, since captureControl is still set.
  if (pointed && (!captureControl || captureControl == pointed)) pointed->onMouseUp(0, x, y);
  if (captureControl) {
    captureControl->onDragEnd(x, y);
    captureControl = nullptr;
    window.releaseCapture();
  }
  // Closes the gesture a drag or onMouseUp opened.
  endGesture();
}
