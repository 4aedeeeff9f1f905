#include "GuiLabel.h"

#include "DrawCenteredText.h"

GuiLabel::GuiLabel(int x, int y, int width, int height, const char* text)
    : GuiControl(x, y, width, height), text(text) {}

void GuiLabel::draw(HDC dc, COLORREF foreground, COLORREF background) {
  RECT area = {x, y, x + width, y + height};
  HBRUSH brush = ::CreateSolidBrush(foreground);
  ::FillRect(dc, &area, brush);
  ::DeleteObject(brush);
  drawCenteredText(dc, x, y, width, height, text.c_str(), background);
}
