/*
 * Draws one line of text centred in a rectangle, in the system font on a transparent background,
 * then puts back the context's colour, mode and font.
 */
#include "DrawCenteredText.h"

void drawCenteredText(GuiDrawContext dc, int x, int y, int width, int height, const char* text, GuiColour colour) {
  RECT area = {x, y, x + width, y + height};
  COLORREF oldColour = ::SetTextColor(dc, colour);
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
  ::DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  ::SelectObject(dc, oldFont);
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColour);
}
