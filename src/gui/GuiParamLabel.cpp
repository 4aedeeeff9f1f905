#include "GuiParamLabel.h"

#include "AudioEffect.h"
#include "DrawCenteredText.h"
#include "GuiCanvas.h"
#include "GuiEditor.h"

GuiParamLabel::GuiParamLabel(int x, int y, int width, int height) : GuiControl(x, y, width, height) {}

void GuiParamLabel::draw(GuiDrawContext dc, GuiColour foreground, GuiColour background) {
  GuiCanvas::fillRect(dc, x, y, x + width, y + height, foreground);
  // Names are at most 8 characters; the rest of the buffer is room to spare.
  char name[256] = "N/A";
  if (editor) {
    name[0] = 0;
    editor->getEffect()->getParameterName(paramIndex, name);
  }
  drawCenteredText(dc, x, y, width, height, name, background);
}
