// The one text routine of the drawn controls: a single line centred both
// ways in a rectangle, clipped to it, in the stock system font.
#pragma once

#include <windows.h>

void drawCenteredText(HDC dc, int x, int y, int width, int height, const char* text, COLORREF colour);
