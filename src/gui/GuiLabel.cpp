/*
 * Draws a fixed text centred in a box of the foreground colour, written in the background colour.
 */
#include "GuiLabel.h"

#include "DrawCenteredText.h"
#include "GuiCanvas.h"

GuiLabel::GuiLabel(int x, int y, int width, int height, const char* text)
    : GuiControl(x, y, width, height), text(text) {}

void GuiLabel::draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) {
  // The box is filled with the foreground colour, inverting the colours.
  GuiCanvas::fillRect(dc, x, y, x + width, y + height, foreground);
  drawCenteredText(dc, x, y, width, height, text.c_str(), background);
}
