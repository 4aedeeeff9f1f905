// The one text routine of the drawn controls: a single line centred both
// ways in a rectangle, clipped to it, drawn in the colour over what the
// window shows (no background). Windows draws it in the stock system font,
// the X11 build in the bitmap font compiled into the library.
#pragma once

#include "GuiPlatform.h"

void drawCenteredText(GuiDrawContext dc, int x, int y, int width, int height, const char* text, GuiColour colour);
