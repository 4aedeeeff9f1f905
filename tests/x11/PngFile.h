// A PNG file read with libpng into 0x00RRGGBB pixels, top row first: the
// committed pictures of the Windows editors the X11 ones are held to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PngFile {
 public:
  explicit PngFile(const std::string& path);

  bool loaded() const { return !pixels.empty(); }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }

  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
