#include "GuiEditor.h"

#include "AudioEffect.h"
#include "GuiCanvas.h"
#include "GuiConfig.h"

GuiEditor::GuiEditor(AudioEffect* effect, int width, int height)
    : AEffEditor(effect), width(width), height(height), window(*this) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(height);
  rect.right = static_cast<VstInt16>(width);
  GuiWindow::editorCreated();
}

GuiEditor::~GuiEditor() {
  // The window goes first, so no message can reach a control being deleted.
  if (isOpen()) {
    closeWindow();
    systemWindow = nullptr;
  }
  for (GuiControl* control : controls) delete control;
  controls.clear();
  GuiWindow::editorDestroyed();
}

bool GuiEditor::getRect(ERect** out) {
  *out = &rect;
  return true;
}

bool GuiEditor::open(void* ptr) {
  if (isOpen()) closeWindow();
  systemWindow = ptr;
  if (!window.open(ptr, width, height)) {
    systemWindow = nullptr;
    return false;
  }
  if constexpr (!gui::kSecondGeneration) paintWindow();
  return true;
}

void GuiEditor::close() {
  closeWindow();
  systemWindow = nullptr;
}

void GuiEditor::idle() {
  window.idle();
}

void GuiEditor::closeWindow() {
  window.close();
  // A drag cut short by closing ends here: the next window starts with no
  // control hovered or holding the capture.
  hoverControl = nullptr;
  captureControl = nullptr;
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
    if (difference > 0.0001f || difference < -0.0001f) control->setValue(value, false);
  }
}

void GuiEditor::refreshControls() {
  AudioEffect* plugin = getEffect();
  for (GuiControl* control : controls) control->setValue(plugin->getParameter(control->getParamIndex()), false);
}

GuiControl* GuiEditor::controlAt(int x, int y) {
  for (GuiControl* control : controls)
    if (control->contains(x, y)) return control;
  return nullptr;
}

void GuiEditor::paintWindow() {
  if (gui::kSecondGeneration && !isOpen()) return;
  if (!window.handle()) return;
  GuiDrawContext dc = window.beginPaint();
  if (gui::kSecondGeneration && useBackgroundBitmap) {
    int pictureWidth = 0, pictureHeight = 0;
    GuiCanvas::bitmapSize(backgroundBitmap, pictureWidth, pictureHeight);
    GuiCanvas::copyBitmap(dc, 0, 0, pictureWidth, pictureHeight, backgroundBitmap, 0, 0);
  } else {
    GuiCanvas::fillRect(dc, 0, 0, width, height, windowColor);
  }
  for (GuiControl* control : controls) {
    control->setDirty();
    paintControl(*control, dc, foreColor, backColor);
  }
  window.endPaint(dc);
}

void GuiEditor::redrawDirty() {
  if (gui::kSecondGeneration && !isOpen()) return;
  if (!window.handle()) return;
  GuiDrawContext dc = window.beginDraw();
  for (GuiControl* control : controls) paintControl(*control, dc, foreColor, backColor);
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
  if (captureControl) captureControl->onDrag(x, y);
  if (hoverControl && hoverControl != pointed) {
    // Leaving and entering take two moves: the control now under the
    // pointer is entered on the next one.
    hoverControl->onMouseLeave(x, y);
    hoverControl = nullptr;
    return;
  }
  if (!pointed || pointed == hoverControl) return;
  if (captureControl && captureControl != pointed) return;
  pointed->onMouseEnter(x, y);
  hoverControl = pointed;
}

void GuiEditor::buttonDown(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  if (!pointed) return;
  pointed->onMouseDown(0, x, y);
  captureControl = pointed;
  window.setCapture();
}

void GuiEditor::buttonUp(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  if (pointed && (!captureControl || captureControl == pointed)) pointed->onMouseUp(0, x, y);
  if (captureControl) {
    captureControl->onDragEnd(x, y);
    captureControl = nullptr;
    window.releaseCapture();
  }
}
