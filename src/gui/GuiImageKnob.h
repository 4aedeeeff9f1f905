// A knob drawn from a film strip of frames stacked vertically: the frame for
// the value is ORed into the black disc that a mask stamps on the window, so
// the window shows through around the disc. Dragged vertically; within
// snapRange of snapValue the value is held at snapValue.
#pragma once

#include "GuiControl.h"

class GuiImageKnob : public GuiControl {
 public:
  // The bitmaps are borrowed: the editor that owns them outlives the knob.
  GuiImageKnob(int x, int y, int width, int height, float snapRange, float snapValue, GuiBitmap stripBitmap,
               GuiBitmap maskBitmap, int frameHeight, int frameCount);

  void onMouseDown(int button, int x, int y) override;
  void onDragEnd(int x, int y) override;
  void onDrag(int x, int y) override;
  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) override;
  // Clamps to 0..1; the same value again does nothing. The knob is marked
  // dirty only when the new value selects another frame.
  void setValue(float value, bool notify) override;
  float getValue() override;

 private:
  // The strip frame a value selects: trunc((frameCount - 1) x value).
  int frameIndex(float forValue) const;

  int anchorY = 0;
  float snapRange;
  float snapValue;
  int frameTop = -1000;
  int frameCount;
  int frameHeight;
  GuiBitmap stripBitmap;
  GuiBitmap maskBitmap;
};
