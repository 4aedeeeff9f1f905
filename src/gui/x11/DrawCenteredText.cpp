// Text in the font compiled into the library (GuiFont), placed as DrawText
// places a single centred line: the line's box (advance widths by the
// font's height) starts at x = (left + right - text width) / 2 and
// y = top + height / 2 - font height / 2, and ink outside the rectangle is
// clipped. Each run of ink pixels in a glyph row is one filled rectangle.
#include "DrawCenteredText.h"

#include <cstring>

#include "GuiFont.h"
#include "X11Surface.h"

namespace {

// Ink rectangles gathered before they go to the server in one request.
class InkRuns {
 public:
  explicit InkRuns(X11Surface& surface) : surface(surface) {}
  ~InkRuns() { flush(); }
  InkRuns(const InkRuns&) = delete;
  InkRuns& operator=(const InkRuns&) = delete;

  void add(int x, int y, int width) {
    if (count == kCapacity) flush();
    runs[count++] = {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width), 1};
  }

 private:
  void flush() {
    if (count > 0) XFillRectangles(surface.display(), surface.window(), surface.gc(), runs, count);
    count = 0;
  }

  static constexpr int kCapacity = 256;
  X11Surface& surface;
  XRectangle runs[kCapacity];
  int count = 0;
};

}  // namespace

void drawCenteredText(GuiDrawContext dc, int x, int y, int width, int height, const char* text, GuiColour colour) {
  const GuiFont& font = guiFont;
  const int length = static_cast<int>(std::strlen(text));
  const int left = x, top = y, right = x + width, bottom = y + height;
  const int originX = (left + right - length * font.cellWidth) / 2;
  const int originY = top + height / 2 - font.cellHeight / 2;
  dc->useColour(colour);
  InkRuns ink(*dc);
  for (int i = 0; i < length; ++i) {
    const uint16_t* rows = font.glyph(text[i]);
    if (!rows) continue;
    const int cellX = originX + i * font.cellWidth;
    for (int row = 0; row < font.cellHeight; ++row) {
      const int pixelY = originY + row;
      if (pixelY < top || pixelY >= bottom) continue;
      const unsigned mask = rows[row];
      for (int column = 0; column < font.cellWidth;) {
        if (!(mask >> column & 1u)) {
          ++column;
          continue;
        }
        int end = column;
        while (end < font.cellWidth && (mask >> end & 1u)) ++end;
        const int from = cellX + column < left ? left : cellX + column;
        const int to = cellX + end > right ? right : cellX + end;
        if (to > from) ink.add(from, pixelY, to - from);
        column = end;
      }
    }
  }
}
