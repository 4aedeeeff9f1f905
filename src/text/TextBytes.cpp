/*
 * Turns bytes of unknown encoding into UTF-8. utf8 walks the input and asks sequenceAt whether a
 * valid UTF-8 sequence starts at each position; if not, it reads that single byte as Windows-1252
 * through the table below. Each resulting code point is then dropped by control, turned into '\n'
 * as a line break in multiLine mode, or re-encoded by append. A valid sequence decodes and
 * re-encodes to the same bytes, so well-formed UTF-8 input comes out as it was, apart from dropped
 * controls and normalised line breaks.
 */
#include "TextBytes.h"

namespace {

// Windows-1252's bytes 0x80 to 0x9F; 0 where it defines none.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool control(char32_t c) {
  // 0x7F to 0x9F covers DEL and the C1 range, which also catches the 0x80 that utf8 puts in for
  // undefined Windows-1252 bytes; tab and line feed fall under c < 0x20.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

size_t TextBytes::sequenceAt(std::string_view bytes, size_t at, char32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the input
  // is never read past.
  if (bytes.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    // Example: 0xC3 0xA9 starts from 0x03, then 0x03 << 6 | 0x29 gives 0xE9.
    value = value << 6 | (next & 0x3F);
  }
  // The lowest value for each length rejects overlong forms: 0xE0 0x80 0x80 decodes to 0, which is
  // below 0x800.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

void TextBytes::append(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string TextBytes::utf8(std::string_view bytes, Lines lines) {
  std::string text;
  // Only a starting size: a lone Windows-1252 byte grows to two or more bytes.
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    size_t length = sequenceAt(bytes, at, c);
    if (length == 0) {
      // Not UTF-8: the byte as Windows-1252.
      const auto byte = static_cast<unsigned char>(bytes[at]);
      // From 0xA0 up, the byte value is the code point (0xE9 becomes U+00E9, written as 0xC3
      // 0xA9); 0x80 to 0x9F index the table at byte - 0x80.
      c = byte >= 0xA0 ? byte : kWindows1252High[byte - 0x80];
      if (c == 0) c = 0x80;  // undefined there: a control character
      length = 1;
    }
    if (lines == Lines::multiLine && (c == '\n' || c == '\r')) {
      // The '\n' after a '\r' is taken too, so "\r\n" yields a single '\n'.
      if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++length;
      text += '\n';
    } else if (!control(c)) {
      append(text, c);
    }
    at += length;
  }
  return text;
}
