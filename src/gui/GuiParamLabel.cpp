#include "GuiParamLabel.h"

#include "AudioEffect.h"
#include "DrawCenteredText.h"
#include "GuiEditor.h"

GuiParamLabel::GuiParamLabel(int x, int y, int width, int height) : GuiControl(x, y, width, height) {}

void GuiParamLabel::draw(HDC dc, COLORREF foreground, COLORREF background) {
  RECT area = {x, y, x + width, y + height};
  HBRUSH brush = ::CreateSolidBrush(foreground);
  ::FillRect(dc, &area, brush);
  ::DeleteObject(brush);
  // Names are at most 8 characters; the rest of the buffer is room to spare.
  char name[256] = "N/A";
  if (editor) {
    name[0] = 0;
    editor->getEffect()->getParameterName(paramIndex, name);
  }
  drawCenteredText(dc, x, y, width, height, name, background);
}
