/*
 * Reads a whole bitmap file and turns it into top-row-first 0x00RRGGBB pixels. The header fields
 * are read at fixed offsets, and any check that fails returns early with the pixels left empty,
 * which is how loaded() reports failure.
 */
#include "BitmapFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t read32(const std::vector<uint8_t>& data, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, data.data() + at, 4);
  return value;
}

uint16_t read16(const std::vector<uint8_t>& data, size_t at) {
  uint16_t value = 0;
  std::memcpy(&value, data.data() + at, 2);
  return value;
}

}  // namespace

BitmapFile::BitmapFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // 54 bytes is the 14-byte file header plus the 40-byte info header.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return;
  const uint32_t pixelOffset = read32(data, 10);
  const uint32_t headerSize = read32(data, 14);
  const auto storedWidth = static_cast<int32_t>(read32(data, 18));
  const auto storedHeight = static_cast<int32_t>(read32(data, 22));
  const int bits = read16(data, 28);
  // Offset 30 holds the compression field, and only 0 (uncompressed) is read. A negative height
  // marks rows stored top-down.
  if (read32(data, 30) != 0 || storedWidth <= 0 || storedHeight == 0) return;
  if (bits != 8 && bits != 24 && bits != 32) return;
  const bool topDown = storedHeight < 0;
  width = storedWidth;
  height = topDown ? -storedHeight : storedHeight;
  // Rows are padded to 4 bytes: width 329 at 24 bits gives (7896 + 31) / 32 * 4 = 988 bytes, one
  // more than 987.
  const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
  if (pixelOffset + stride * static_cast<size_t>(height) > data.size()) return;
  const size_t paletteAt = 14 + headerSize;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    // Bottom-up files store the top row last.
    const size_t line = pixelOffset + stride * static_cast<size_t>(topDown ? row : height - 1 - row);
    for (int x = 0; x < width; ++x) {
      size_t at = 0;
      if (bits == 8)
        at = paletteAt + 4 * static_cast<size_t>(data[line + static_cast<size_t>(x)]);
      else
        at = line + static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
      // Each colour is stored blue, green, red, with 8-bit pixels reaching it through a 4-byte
      // palette entry.
      pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 1]) << 8 | data[at];
    }
  }
}
