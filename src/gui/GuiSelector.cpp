#include "GuiSelector.h"

#include <cmath>

#include "DrawCenteredText.h"
#include "GuiCanvas.h"
#include "GuiEditor.h"

GuiSelector::GuiSelector(int x, int y, int width, int height) : GuiControl(x, y, width, height) {}

void GuiSelector::addOption(const char* name, float optionValue) {
  options.push_back({optionValue, name});
  listHeight += kRowHeight;
}

void GuiSelector::onMouseDown(int /*button*/, int /*px*/, int /*py*/) {
  pressed = true;
  setDirty();
}

void GuiSelector::onMouseUp(int /*button*/, int /*px*/, int /*py*/) {
  pressed = false;
  hover = false;
  setDirty();
}

void GuiSelector::onMouseEnter(int /*px*/, int /*py*/) {
  hover = true;
  setDirty();
}

void GuiSelector::onMouseLeave(int /*px*/, int /*py*/) {
  hover = false;
  setDirty();
}

void GuiSelector::onDrag(int px, int py) {
  const bool inText = px > x && px < x + width - height / 2;
  const bool inList = py > y && py < y + height + listHeight;
  // Outside the text column of box and list the first option counts as
  // hovered. Inside the box the quotient is negative: it truncates to 0 on
  // the rows less than one option height above the box's bottom edge, to -1
  // above them.
  hoverIndex = 0;
  if (inText && inList && listHeight > 0)
    hoverIndex = static_cast<int>(static_cast<float>(py - height - y) / static_cast<float>(listHeight) *
                                  static_cast<float>(options.size()));
  setDirty();
}

void GuiSelector::onDragEnd(int /*px*/, int /*py*/) {
  if (hoverIndex >= 0 && hoverIndex < static_cast<int>(options.size()) && hoverIndex != chosen()) {
    storeRelaxed(selectedIndex, hoverIndex);
    setValue(options[static_cast<size_t>(hoverIndex)].value, true);
  }
  pressed = false;
  // The list lay outside the rectangle the editor repaints for this control:
  // have the window repaint what it covered.
  if (editor) editor->invalidate(x, y, x + width, y + height + listHeight + 1);
}

void GuiSelector::draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) {
  const int half = height / 2;
  GuiCanvas::frameRect(dc, x, y, x + width, y + height, foreground);
  // The button: a solid block at the right end inside the frame.
  GuiCanvas::fillRect(dc, x + width - half - 1, y + 1, x + width - 1, y + height - 1, foreground);
  if (!options.empty())
    drawCenteredText(dc, x, y, width - half, height, options[static_cast<size_t>(chosen())].name.c_str(), foreground);

  if (pressed) {
    const int listTop = y + height + 1;
    GuiCanvas::fillRect(dc, x, listTop, x + width, listTop + listHeight, background);
    GuiCanvas::frameRect(dc, x, listTop, x + width, listTop + listHeight, foreground);
    for (size_t i = 0; i < options.size(); ++i) {
      const int rowTop = y + height + kRowHeight * static_cast<int>(i);
      if (static_cast<int>(i) == hoverIndex)
        GuiCanvas::frameRect(dc, x + 1, rowTop, x + width - 1, rowTop + kRowHeight, foreground);
      drawCenteredText(dc, x, rowTop, width, kRowHeight, options[i].name.c_str(), foreground);
    }
  }
}

void GuiSelector::setValue(float newValue, bool notify) {
  if (!options.empty()) {
    int index = chosen();
    if (std::fabs(newValue - options[static_cast<size_t>(index)].value) > 0.001f) {
      // The last matching option wins; none matching keeps the choice.
      for (size_t i = 0; i < options.size(); ++i)
        if (std::fabs(newValue - options[i].value) < 0.001f) index = static_cast<int>(i);
      storeRelaxed(selectedIndex, index);
    }
    if (notify) reportValue(options[static_cast<size_t>(index)].value);
  }
  setDirty();
}

float GuiSelector::getValue() {
  return options.empty() ? 0.0f : options[static_cast<size_t>(chosen())].value;
}
