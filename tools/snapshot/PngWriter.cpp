/*
 * Writes a PNG from rows of 8-bit RGB pixels. With SNAPSHOT_LIBPNG it uses libpng's simplified
 * write API; otherwise it builds the file by hand as a signature plus IHDR, IDAT and IEND chunks,
 * with the IDAT holding a zlib stream of uncompressed stored blocks. Both paths reject a buffer
 * whose size is not width x height x 3 before touching the file.
 */
#include "PngWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#ifdef SNAPSHOT_LIBPNG
#include <png.h>
#endif

#ifdef SNAPSHOT_LIBPNG
bool PngWriter::write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    return false;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) return false;
  png_image_free(&image);
  return true;
}
#else
namespace {

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

// Bitwise CRC-32 with the reflected polynomial PNG uses. Input and result are inverted, so passing
// 0 starts a fresh checksum.
uint32_t PngWriter::crc32(const uint8_t* bytes, size_t size, uint32_t crc) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PngWriter::appendChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
  appendBigEndian(file, static_cast<uint32_t>(data.size()));
  const size_t typeStart = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  // The CRC covers the chunk type and data but not the length field, which is why it starts at
  // typeStart.
  appendBigEndian(file, crc32(file.data() + typeStart, file.size() - typeStart, 0));
}

bool PngWriter::write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    return false;

  // Scanlines: filter type 0 (none), then the row's bytes.
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    // Each scanline begins with its filter byte, so raw holds (width x 3 + 1) x height bytes; a 2
    // x 1 image gives 7.
    raw.push_back(0);
    const auto* start = rgb.data() + rowBytes * static_cast<size_t>(row);
    raw.insert(raw.end(), start, start + rowBytes);
  }

  // zlib stream of stored blocks (at most 65535 bytes each), Adler-32 last.
  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t offset = 0;
  // raw is never empty here. Each block header is the final flag, LEN in little-endian order, then
  // its ones' complement NLEN, so a 7-byte raw gives one block starting 01 07 00 F8 FF.
  do {
    const size_t length = std::min<size_t>(65535, raw.size() - offset);
    const bool last = offset + length == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(length & 0xFF));
    zlib.push_back(static_cast<uint8_t>(length >> 8));
    zlib.push_back(static_cast<uint8_t>(~length & 0xFF));
    zlib.push_back(static_cast<uint8_t>((~length >> 8) & 0xFF));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  // Adler-32 is taken over the uncompressed bytes, modulo 65521, and appended big-endian after the
  // blocks.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  appendBigEndian(zlib, (b << 16) | a);

  std::vector<uint8_t> header;
  appendBigEndian(header, static_cast<uint32_t>(width));
  appendBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  appendChunk(file, "IHDR", header);
  appendChunk(file, "IDAT", zlib);
  appendChunk(file, "IEND", {});

  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // Fails on a short write or a failed close, so buffered data that never reached the file also
  // counts as an error.
  return std::fclose(out) == 0 && written;
}
#endif
