// A Windows bitmap file read into 0x00RRGGBB pixels, top row first: the
// pictures Brakkum2's editor is made of, straight from src/brakkum2/res, to
// hold what the window shows against. Reads the formats those files use:
// uncompressed, 8 bits with a palette, 24 or 32 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BitmapFile {
 public:
  explicit BitmapFile(const std::string& path);

  bool loaded() const { return !pixels.empty(); }
  uint32_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }

  int width = 0;
  int height = 0;

 private:
  std::vector<uint32_t> pixels;
};
