// The drawing primitives every control draws with, written once per window
// system: GDI in win32/GuiCanvas.cpp, Xlib in x11/GuiCanvas.cpp. Rectangles
// are given as left, top, right, bottom in client coordinates, right and
// bottom exclusive. The text primitive is drawCenteredText.
#pragma once

#include <cstdint>

#include "GuiPlatform.h"

// A colour from its components, laid out as a COLORREF (0x00BBGGRR) on
// every platform.
constexpr GuiColour guiRgb(int red, int green, int blue) {
  return static_cast<GuiColour>(static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
                                static_cast<uint32_t>(blue & 0xFF) << 16);
}

class GuiCanvas {
 public:
  // The rectangle filled with the colour.
  static void fillRect(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour colour);
  // A one-pixel border just inside the rectangle.
  static void frameRect(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour colour);
  // The ellipse inscribed in the rectangle: a one-pixel outline, filled.
  static void ellipse(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour outline, GuiColour fill);
  // width x height pixels of the bitmap from (sourceX, sourceY), copied to
  // (x, y) as they are.
  static void copyBitmap(GuiDrawContext dc, int x, int y, int width, int height, GuiBitmap bitmap, int sourceX,
                         int sourceY);
  // The masked copy of the bitmap controls: the mask's pixels from (0, 0)
  // ANDed into the window (its black disc blacks out, its white keeps what
  // is shown), then the image's pixels from (0, imageY) ORed over them.
  static void copyMasked(GuiDrawContext dc, int x, int y, int width, int height, GuiBitmap mask, GuiBitmap image,
                         int imageY);
  // The bitmap's own width and height.
  static void bitmapSize(GuiBitmap bitmap, int& width, int& height);
};
