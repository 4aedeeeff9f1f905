// A fixed text in a box filled with the foreground colour, written in the
// background colour (column numbers, title).
#pragma once

#include <string>

#include "GuiControl.h"

class GuiLabel : public GuiControl {
 public:
  GuiLabel(int x, int y, int width, int height, const char* text);

  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) override;
  void setValue(float /*newValue*/, bool /*notify*/) override {}
  float getValue() override { return 0.0f; }

 private:
  std::string text;
};
