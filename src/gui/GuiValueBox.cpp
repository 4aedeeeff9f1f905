/*
 * A framed box holding a value in 0..1, changed by vertical drags and wheel steps and shown as a
 * truncated percentage. Pressing records the pointer's row, and each drag moves the value by the
 * rows passed since the last event. Every change goes through setValue, which clamps, stores,
 * reports and marks the box dirty.
 */
#include "GuiValueBox.h"

#include <cstdio>

#include "DrawCenteredText.h"
#include "GuiCanvas.h"

namespace {

constexpr float kDragPerPixel = 0.005f;
constexpr float kWheelStep = 0.01f;

// Not-a-number (from a damaged chunk) counts as below the range.
float clampUnit(float v) {
  if (v > 1.0f) return 1.0f;
  if (!(v >= 0.0f)) return 0.0f;
  return v;
}

}  // namespace

GuiValueBox::GuiValueBox(int x, int y, int width, int height) : GuiControl(x, y, width, height) {}

void GuiValueBox::onMouseDown(int /*button*/, int /*px*/, int py) {
  pressed = true;
  lastY = py;
}

void GuiValueBox::onMouseEnter(int /*px*/, int /*py*/) {
  hover = true;
  setDirty();
}

void GuiValueBox::onMouseLeave(int /*px*/, int /*py*/) {
  hover = false;
  setDirty();
}

void GuiValueBox::onDragEnd(int /*px*/, int /*py*/) {
  pressed = false;
  setDirty();
}

void GuiValueBox::onDrag(int /*px*/, int py) {
  const float current = currentValue();
  // Screen rows grow downward, so moving up 10 rows from 0.50 gives 0.50 + 0.05 = 0.55.
  float v = clampUnit(current - static_cast<float>(py - lastY) * kDragPerPixel);
  lastY = py;
  // Changes below a thousandth are dropped.
  if (static_cast<int>(v * 1000.0f) != static_cast<int>(current * 1000.0f)) setValue(v, true);
}

void GuiValueBox::onMouseWheel(int steps) {
  // From 0.995, one forward step clamps to 1.
  setValue(clampUnit(static_cast<float>(steps) * kWheelStep + currentValue()), true);
}

void GuiValueBox::draw(GuiDrawContext dc, GuiColour foreground, GuiColour /*background*/) {
  GuiCanvas::frameRect(dc, x, y, x + width, y + height, foreground);
  char text[16];
  // Truncated, not rounded: 0.557 shows 55.
  std::snprintf(text, sizeof(text), "%i", static_cast<int>(currentValue() * 100.0f));
  drawCenteredText(dc, x, y, width, height, text, foreground);
}

void GuiValueBox::setValue(float newValue, bool notify) {
  float v = clampUnit(newValue);
  if (v == currentValue()) return;
  storeValue(v);
  if (notify) reportValue(v);
  setDirty();
}
