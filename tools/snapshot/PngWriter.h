// Writes an 8-bit RGB image as a PNG file. Linux builds compress it with
// libpng; the Windows tool stores the image data without compression
// (deflate "stored" blocks), which keeps it free of libraries; every PNG
// reader accepts either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PngWriter {
 public:
  // rgb holds width x height pixels, rows top to bottom, 3 bytes each.
  static bool write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

 private:
  static void appendChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data);
  static uint32_t crc32(const uint8_t* bytes, size_t size, uint32_t crc);
};
