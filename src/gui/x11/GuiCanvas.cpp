// Xlib, on the editor's own connection; each primitive lays down the same
// pixels as its GDI counterpart in win32/GuiCanvas.cpp.
#include "GuiCanvas.h"

#include "GuiImage.h"
#include "X11Surface.h"

void GuiCanvas::fillRect(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour colour) {
  // Empty or inverted rectangles draw nothing, which also keeps the unsigned size casts from
  // wrapping.
  if (right <= left || bottom <= top) return;
  dc->useColour(colour);
  // Sizes are right minus left, so the right and bottom edges stay unpainted, as under GDI.
  XFillRectangle(dc->display(), dc->window(), dc->gc(), left, top, static_cast<unsigned>(right - left),
                 static_cast<unsigned>(bottom - top));
}

void GuiCanvas::frameRect(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour colour) {
  if (right <= left || bottom <= top) return;
  dc->useColour(colour);
  const auto width = static_cast<unsigned short>(right - left), height = static_cast<unsigned short>(bottom - top);
  // Top and bottom rows, left and right columns, all inside the rectangle.
  XRectangle sides[4] = {{static_cast<short>(left), static_cast<short>(top), width, 1},
                         {static_cast<short>(left), static_cast<short>(bottom - 1), width, 1},
                         {static_cast<short>(left), static_cast<short>(top), 1, height},
                         {static_cast<short>(right - 1), static_cast<short>(top), 1, height}};
  // All four sides go to the server in one request.
  XFillRectangles(dc->display(), dc->window(), dc->gc(), sides, 4);
}

void GuiCanvas::ellipse(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour outline,
                        GuiColour fill) {
  // Spans under 2 draw nothing. The arc size is one less because X's arc covers x through x +
  // width, so left 0, right 10 gives width 9 and columns 0 to 9.
  if (right - left < 2 || bottom - top < 2) return;
  const auto width = static_cast<unsigned>(right - left - 1), height = static_cast<unsigned>(bottom - top - 1);
  dc->useColour(fill);
  // Arc angles are in 64ths of a degree, so 360 * 64 is the whole circle.
  XFillArc(dc->display(), dc->window(), dc->gc(), left, top, width, height, 0, 360 * 64);
  dc->useColour(outline);
  XDrawArc(dc->display(), dc->window(), dc->gc(), left, top, width, height, 0, 360 * 64);
}

void GuiCanvas::copyBitmap(GuiDrawContext dc, int x, int y, int width, int height, GuiBitmap bitmap, int sourceX,
                           int sourceY) {
  // A null bitmap, as load returns for an unknown id, draws nothing.
  if (bitmap) dc->putImage(*bitmap, sourceX, sourceY, x, y, width, height, GXcopy);
}

void GuiCanvas::copyMasked(GuiDrawContext dc, int x, int y, int width, int height, GuiBitmap mask, GuiBitmap image,
                           int imageY) {
  if (!mask || !image) return;
  // The same two passes as GDI's SRCAND then SRCPAINT: the mask ANDed in, then the image ORed from
  // row imageY.
  dc->putImage(*mask, 0, 0, x, y, width, height, GXand);
  dc->putImage(*image, 0, imageY, x, y, width, height, GXor);
}

void GuiCanvas::bitmapSize(GuiBitmap bitmap, int& width, int& height) {
  width = bitmap ? bitmap->width : 0;
  height = bitmap ? bitmap->height : 0;
}
