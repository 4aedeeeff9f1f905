/*
 * Draws the bound parameter's name, asked of the model at every draw, centred in a box of the
 * foreground colour.
 */
#include "GuiParamLabel.h"

#include <string>

#include "DrawCenteredText.h"
#include "GuiCanvas.h"
#include "GuiEditor.h"

GuiParamLabel::GuiParamLabel(int x, int y, int width, int height) : GuiControl(x, y, width, height) {}

void GuiParamLabel::draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) {
  GuiCanvas::fillRect(dc, x, y, x + width, y + height, foreground);
  // Before bind there is no editor, so "N/A" is shown.
  const std::string name = editor ? editor->getModel().parameterName(paramIndex) : std::string("N/A");
  drawCenteredText(dc, x, y, width, height, name.c_str(), background);
}
