// A framed box showing its value times 100 as a whole number; dragged
// vertically (0.005 per pixel, up raises) or turned with the wheel (0.01 per
// step).
#pragma once

#include "GuiControl.h"

class GuiValueBox : public GuiControl {
 public:
  GuiValueBox(int x, int y, int width, int height);

  void onMouseDown(int button, int x, int y) override;
  void onMouseEnter(int x, int y) override;
  void onMouseLeave(int x, int y) override;
  void onDragEnd(int x, int y) override;
  void onDrag(int x, int y) override;
  void onMouseWheel(int steps) override;
  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) override;
  // Clamps to 0..1; an unchanged value neither redraws nor reports.
  void setValue(float newValue, bool notify) override;
  float getValue() override { return currentValue(); }

 private:
  int lastY = 0;
};
