// A box filled with the foreground colour showing the plug-in's name of the
// bound parameter in the background colour (row captions).
#pragma once

#include "GuiControl.h"

class GuiParamLabel : public GuiControl {
 public:
  GuiParamLabel(int x, int y, int width, int height);

  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) override;
  void setValue(float /*newValue*/, bool /*notify*/) override {}
  float getValue() override { return 0.0f; }
};
