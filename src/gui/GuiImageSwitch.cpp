#include "GuiImageSwitch.h"

#include "GuiCanvas.h"

GuiImageSwitch::GuiImageSwitch(int x, int y, GuiBitmap switchBitmap)
    : GuiControl(x, y, kWidth, kHeight), switchBitmap(switchBitmap) {
  value = 0.0f;
  // The frame covers the whole rectangle: nothing is erased.
  erase = false;
}

void GuiImageSwitch::onMouseDown(int /*button*/, int /*x*/, int /*y*/) {
  pressed = true;
  setDirty();
}

void GuiImageSwitch::onMouseUp(int /*button*/, int /*x*/, int /*y*/) {
  // Pressed and released on the switch: toggle. Exactly 0.5 stays.
  const float current = getValue();
  if (current < 0.5f)
    setValue(1.0f, true);
  else if (current > 0.5f)
    setValue(0.0f, true);
  pressed = false;
  hover = false;
  setDirty();
}

void GuiImageSwitch::onMouseEnter(int /*x*/, int /*y*/) {
  hover = true;
  setDirty();
}

void GuiImageSwitch::onMouseLeave(int /*x*/, int /*y*/) {
  hover = false;
  setDirty();
}

void GuiImageSwitch::onDragEnd(int /*x*/, int /*y*/) {
  pressed = false;
  setDirty();
}

void GuiImageSwitch::draw(GuiDrawContext dc, GuiColour /*foreground*/, GuiColour /*background*/) {
  // Frame 0 (lamp lit) up to 0.5, frame 1 (unlit) above.
  const int sourceRow = getValue() > 0.5f ? secondFrameTop : 0;
  GuiCanvas::copyBitmap(dc, x, y, width, height, switchBitmap, 0, sourceRow);
}

void GuiImageSwitch::setValue(float newValue, bool notify) {
  storeValue(newValue);
  if (notify) reportValue(newValue);
  setDirty();
}

float GuiImageSwitch::getValue() {
  return currentValue();
}
