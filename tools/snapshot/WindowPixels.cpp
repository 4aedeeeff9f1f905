/*
 * Copies a window's pixels into a top-down 32-bit bitmap and keeps them as packed values, with red
 * in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. at() and rgb() read them back.
 */
#include "WindowPixels.h"

#include <cstring>

WindowPixels::WindowPixels(HWND window, int width, int height)
    : width(width), height(height), pixels(static_cast<size_t>(width) * static_cast<size_t>(height)) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  HDC windowDc = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // If the DIB section cannot be made, pixels stays all zero, so the result is black.
  if (bitmap && bits) {
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    ::GdiFlush();
    // The bits are read only after GdiFlush, so the batched BitBlt has finished writing them.
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
    ::SelectObject(memory, previous);
  }
  if (bitmap) ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(window, windowDc);
}

COLORREF WindowPixels::at(int x, int y) const {
  // Out-of-range reads give black rather than failing.
  if (x < 0 || y < 0 || x >= width || y >= height) return RGB(0, 0, 0);
  const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

std::vector<uint8_t> WindowPixels::rgb() const {
  std::vector<uint8_t> out;
  out.reserve(pixels.size() * 3);
  for (uint32_t pixel : pixels) {
    out.push_back(static_cast<uint8_t>(pixel >> 16));
    out.push_back(static_cast<uint8_t>(pixel >> 8));
    out.push_back(static_cast<uint8_t>(pixel));
  }
  return out;
}
