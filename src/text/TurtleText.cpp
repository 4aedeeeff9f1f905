/*
 * Quotes names for Turtle. Both functions first pass the input through TextBytes::utf8 and then
 * work on its output byte by byte: literal backslash-escapes it, and iriText percent-encodes it.
 * iri only wraps iriText's result in angle brackets.
 */
#include "TurtleText.h"

#include <cstring>

#include "TextBytes.h"

std::string TurtleText::literal(std::string_view text, TextBytes::Lines lines) {
  std::string out = "\"";
  // Bytes of multi-byte sequences are all 0x80 or more, so they never match '"' or '\\' and pass
  // through unchanged; '\n' can only appear in multiLine mode.
  for (const char c : TextBytes::utf8(text, lines)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string TurtleText::iriText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : TextBytes::utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte of 0x7F or more is encoded, so é (0xC3 0xA9) becomes %C3%A9, and a space becomes
    // %20.
    if (byte <= 0x20 || byte >= 0x7F || std::strchr("<>\"{}|^`\\", c)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string TurtleText::iri(std::string_view text) {
  // Built by appending: GCC 12 warns of a false overlap in "<" + text + ">".
  std::string out = "<";
  out += iriText(text);
  out += '>';
  return out;
}
