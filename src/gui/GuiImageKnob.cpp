#include "GuiImageKnob.h"

#include <cmath>

#include "GuiCanvas.h"
#include "GuiEditor.h"
#include "RelaxedAccess.h"

namespace {

// 200 pixels of vertical travel cover the whole range.
constexpr float kValuePerPixel = 0.005f;

// Above 1 becomes 1, below 0 (and NaN, which a host may send) becomes 0.
float clampToUnit(float v) {
  if (v > 1.0f) return 1.0f;
  if (!(v >= 0.0f)) return 0.0f;
  return v;
}

}  // namespace

GuiImageKnob::GuiImageKnob(int x, int y, int width, int height, float snapRange, float snapValue, GuiBitmap stripBitmap,
                           GuiBitmap maskBitmap, int frameHeight, int frameCount)
    : GuiControl(x, y, width, height),
      snapRange(snapRange),
      snapValue(snapValue),
      frameCount(frameCount),
      frameHeight(frameHeight),
      stripBitmap(stripBitmap),
      maskBitmap(maskBitmap) {
  value = 0.5f;
  oval = true;
  // The mask keeps the window around the disc: nothing is erased.
  erase = false;
}

void GuiImageKnob::onMouseDown(int /*button*/, int /*x*/, int y) {
  pressed = true;
  anchorY = y;
}

void GuiImageKnob::onDragEnd(int /*x*/, int /*y*/) {
  pressed = false;
  setDirty();
}

void GuiImageKnob::onDrag(int /*x*/, int y) {
  const float current = getValue();
  float candidate = clampToUnit(current - static_cast<float>(y - anchorY) * kValuePerPixel);
  // Inside the snap zone the anchor stays put, so the pointer's travel adds
  // up until the candidate leaves the zone.
  if (std::fabs(candidate - snapValue) < snapRange)
    candidate = snapValue;
  else
    anchorY = y;
  // Changes below a thousandth are dropped.
  if (static_cast<int>(candidate * 1000.0f) != static_cast<int>(current * 1000.0f)) setValue(candidate, true);
}

void GuiImageKnob::draw(GuiDrawContext dc, GuiColour /*foreground*/, GuiColour /*background*/) {
  // The mask blacks out the disc and keeps the corners; the frame's black
  // surroundings then leave the corners as they were.
  GuiCanvas::copyMasked(dc, x, y, width, height, maskBitmap, stripBitmap, frameIndex(getValue()) * frameHeight);
}

void GuiImageKnob::setValue(float newValue, bool notify) {
  const float v = clampToUnit(newValue);
  if (v == getValue()) return;
  storeValue(v);
  // The plug-in hears of it, but only a change of frame makes the knob
  // redraw.
  if (notify) reportEdit(v);
  const int top = frameIndex(v) * frameHeight;
  if (top != loadRelaxed(frameTop)) {
    setDirty();
    storeRelaxed(frameTop, top);
  }
}

float GuiImageKnob::getValue() {
  return currentValue();
}

int GuiImageKnob::frameIndex(float forValue) const {
  return static_cast<int>(static_cast<float>(frameCount - 1) * clampToUnit(forValue));
}
