// GDI: every brush, pen and memory context is made for the one call and
// deleted before it returns; nothing is cached.
#include "GuiCanvas.h"

void GuiCanvas::fillRect(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour colour) {
  // GDI leaves out the right and bottom edges: left 10, right 20 fills columns 10 to 19.
  RECT area = {left, top, right, bottom};
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &area, brush);
  ::DeleteObject(brush);
}

// The border is one unit wide, inside the rectangle.
void GuiCanvas::frameRect(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour colour) {
  RECT area = {left, top, right, bottom};
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FrameRect(dc, &area, brush);
  ::DeleteObject(brush);
}

void GuiCanvas::ellipse(GuiDrawContext dc, int left, int top, int right, int bottom, GuiColour outline,
                        GuiColour fill) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, outline);
  HBRUSH brush = ::CreateSolidBrush(fill);
  // Ellipse uses the selected pen and brush. Both are swapped back out first, since GDI objects
  // still selected into a context must not be deleted.
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  ::Ellipse(dc, left, top, right, bottom);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(brush);
  ::DeleteObject(pen);
}

void GuiCanvas::copyBitmap(GuiDrawContext dc, int x, int y, int width, int height, GuiBitmap bitmap, int sourceX,
                           int sourceY) {
  HDC memory = ::CreateCompatibleDC(dc);
  // BitBlt copies from a context, so the bitmap is selected into a memory one. The previous bitmap
  // goes back in before deletion.
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(dc, x, y, width, height, memory, sourceX, sourceY, SRCCOPY);
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
}

void GuiCanvas::copyMasked(GuiDrawContext dc, int x, int y, int width, int height, GuiBitmap mask, GuiBitmap image,
                           int imageY) {
  HDC memory = ::CreateCompatibleDC(dc);
  // AND with the mask keeps the destination under its white pixels and clears it under black ones,
  // then OR lays in the image from row imageY.
  HGDIOBJ previous = ::SelectObject(memory, mask);
  ::BitBlt(dc, x, y, width, height, memory, 0, 0, SRCAND);
  ::SelectObject(memory, image);
  ::BitBlt(dc, x, y, width, height, memory, 0, imageY, SRCPAINT);
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
}

void GuiCanvas::bitmapSize(GuiBitmap bitmap, int& width, int& height) {
  // Zeroed so that a failed GetObjectA reports 0 by 0.
  BITMAP info = {};
  ::GetObjectA(bitmap, sizeof(info), &info);
  width = info.bmWidth;
  height = info.bmHeight;
}
