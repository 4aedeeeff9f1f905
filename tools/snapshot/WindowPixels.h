// The pixels a window shows, read back from its device context into a
// 32-bit top-down bitmap: what a screenshot of the window would contain.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class WindowPixels {
 public:
  // Copies width x height pixels from the window's client area at (0, 0).
  WindowPixels(HWND window, int width, int height);

  int getWidth() const { return width; }
  int getHeight() const { return height; }
  // The colour at (x, y) as a COLORREF; black outside the captured area.
  COLORREF at(int x, int y) const;
  // Rows top to bottom, 3 bytes (red, green, blue) per pixel.
  std::vector<uint8_t> rgb() const;

 private:
  int width;
  int height;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};
