/*
 * Converts between bytes and UTF-16 for two code pages. resolve maps accepted numbers to kAnsi or
 * kUtf8. decode and encode treat every value other than kUtf8 as Windows-1252, using the table for
 * bytes 0x80 to 0x9F and the code unit of equal value for every other byte. UTF-8 decoding fails
 * on a bad or cut-off sequence; 1252 decoding never fails.
 */
#include "CodePage.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes it leaves undefined
// (Windows maps those to the C1 control of the same value).
constexpr char16_t kHigh1252[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                    0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

char16_t from1252(unsigned char c) {
  if (c >= 0x80 && c < 0xa0 && kHigh1252[c - 0x80]) return kHigh1252[c - 0x80];
  return c;
}

// A zero table entry matches the code unit equal to its own byte, so undefined bytes round-trip.
// Characters with no byte give false.
bool to1252(char16_t u, char& out) {
  if (u < 0x80 || (u >= 0xa0 && u <= 0xff)) {
    out = static_cast<char>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] ? kHigh1252[i] == u : u == 0x80 + i) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

// Any other number gives nullopt.
std::optional<uint32_t> CodePage::resolve(uint32_t codePage) {
  switch (codePage) {
    case 0:
    case 1:
    case 3:
    case kAnsi:
      return kAnsi;
    case kUtf8:
      return kUtf8;
    default:
      return std::nullopt;
  }
}

std::optional<std::u16string> CodePage::decode(uint32_t codePage, const std::string& bytes) {
  std::u16string text;
  if (codePage != kUtf8) {
    for (char c : bytes) text.push_back(from1252(static_cast<unsigned char>(c)));
    return text;
  }
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The lead byte's top bits give 0 to 3 continuation bytes; any other lead, such as a lone
    // continuation byte, fails.
    int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size()) return std::nullopt;
    // The mask keeps the lead's payload bits. For C3 A9, code starts as 0x03 and becomes (0x03 <<
    // 6) | 0x29 = 0xE9.
    uint32_t code = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xc0) != 0x80) return std::nullopt;
      code = (code << 6) | (cc & 0x3f);
    }
    i += static_cast<size_t>(extra) + 1;
    // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
  }
  return text;
}

std::string CodePage::encode(uint32_t codePage, const std::u16string& text, char defaultChar, bool& usedDefault) {
  std::string bytes;
  usedDefault = false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (codePage != kUtf8) {
      char c;
      // Characters that 1252 cannot hold become defaultChar and set usedDefault; the UTF-8 path
      // never sets it.
      if (to1252(static_cast<char16_t>(code), c)) {
        bytes.push_back(c);
      } else {
        bytes.push_back(defaultChar);
        usedDefault = true;
      }
      continue;
    }
    // A high surrogate followed by a low one is joined, so 0xD83D 0xDE00 gives 0x1F600. An
    // unpaired surrogate is encoded alone as three bytes.
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
      code = 0x10000 + ((code - 0xd800) << 10) + (text[i + 1] - 0xdc00);
      ++i;
    }
    // The range picks 1 to 4 bytes; U+00E9 becomes 0xC3 0xA9.
    if (code < 0x80) {
      bytes.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      bytes.push_back(static_cast<char>(0xc0 | (code >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
      bytes.push_back(static_cast<char>(0xe0 | (code >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
      bytes.push_back(static_cast<char>(0xf0 | (code >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
  }
  return bytes;
}
