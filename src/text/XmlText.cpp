/*
 * Turns the output of TextBytes::utf8 into XML text by replacing each of the five markup
 * characters with its entity; every other byte passes through.
 */
#include "XmlText.h"

std::string XmlText::escaped(std::string_view text, TextBytes::Lines lines) {
  std::string out;
  for (const char c : TextBytes::utf8(text, lines)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}
