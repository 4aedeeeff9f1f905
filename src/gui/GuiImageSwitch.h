// A two-state switch drawn from a bitmap of two frames stacked vertically:
// frame 0 for values up to 0.5, frame 1 above. A click (press and release on
// the switch) toggles it between 0 and 1.
#pragma once

#include "GuiControl.h"

class GuiImageSwitch : public GuiControl {
 public:
  static constexpr int kWidth = 25;
  static constexpr int kHeight = 17;

  // The bitmap is borrowed: the editor that owns it outlives the switch.
  GuiImageSwitch(int x, int y, GuiBitmap switchBitmap);

  void onMouseDown(int button, int x, int y) override;
  void onMouseUp(int button, int x, int y) override;
  void onMouseEnter(int x, int y) override;
  void onMouseLeave(int x, int y) override;
  void onDragEnd(int x, int y) override;
  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) override;
  // Stores the value as given, without clamping, and marks the switch dirty.
  void setValue(float value, bool notify) override;
  float getValue() override;

 private:
  GuiBitmap switchBitmap;
  int secondFrameTop = kHeight;
};
