/*
 * Reads a PNG through libpng's simplified API as 8-bit RGB and packs each pixel into 0x00RRGGBB;
 * on any read failure the pixels stay empty, so loaded() answers false.
 */
#include "PngFile.h"

#include <png.h>

PngFile::PngFile(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Pixel i takes bytes 3i, 3i+1 and 3i+2: bytes 0x12, 0x34, 0x56 give 0x123456.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
}
