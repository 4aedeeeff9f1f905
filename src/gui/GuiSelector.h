// A drop-down choice among named values. Pressing opens a list below the
// control's rectangle; moving with the button held frames the option under
// the pointer; releasing chooses it and closes the list.
#pragma once

#include <string>
#include <vector>

#include "GuiControl.h"

struct SelectorOption {
  float value;
  std::string name;
};

class GuiSelector : public GuiControl {
 public:
  GuiSelector(int x, int y, int width, int height);

  // Appends an option; the open list grows by one 16-pixel row.
  void addOption(const char* name, float optionValue);

  void onMouseDown(int button, int x, int y) override;
  void onMouseUp(int button, int x, int y) override;
  void onMouseEnter(int x, int y) override;
  void onMouseLeave(int x, int y) override;
  void onDragEnd(int x, int y) override;
  void onDrag(int x, int y) override;
  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) override;
  // Chooses the option within 0.001 of the value (the last such wins) and
  // reports the chosen option's value, not the one passed.
  void setValue(float newValue, bool notify) override;
  float getValue() override;

 private:
  static constexpr int kRowHeight = 16;

  // The choice is also set on the host's parameter thread.
  int chosen() const { return loadRelaxed(selectedIndex); }

  int selectedIndex = 0;
  int hoverIndex = -1;
  std::vector<SelectorOption> options;
  int listHeight = 0;
};
