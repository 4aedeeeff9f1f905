/*
 * Formats a printf pattern in one pass. Plain text is copied as is. For each conversion, the code
 * rebuilds a host printf specification from its flags, width and precision, and takes argument
 * words from emulated memory as it goes. word() and doubleWord() both advance the one cursor next,
 * so every conversion, and every '*' width or precision, takes its arguments in pattern order.
 * Integers are widened to long long so one host call serves 8-, 16-, 32- and 64-bit sizes, and
 * wide text is narrowed to one byte per character.
 */
#include "PrintfFormatter.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "PeError.h"
#include "X86Machine.h"

namespace {

// Appends one conversion formatted by the host's printf, at any length.
template <typename T>
void append(std::string& out, const std::string& spec, T value) {
  // A first pass with a null buffer returns the length the text needs. An encoding error or an
  // empty result (n <= 0) appends nothing.
  const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return;
  // One extra byte holds the terminator that snprintf writes; pop_back drops it again after the
  // second pass.
  std::string piece(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(piece.data(), piece.size(), spec.c_str(), value);
  piece.pop_back();
  out += piece;
}

}  // namespace

uint32_t PrintfFormatter::word() {
  const uint32_t v = machine.read32(next);
  next += 4;
  return v;
}

uint64_t PrintfFormatter::doubleWord() {
  // The low word comes first, as a 64-bit value lies little-endian on the stack. It is read in its
  // own statement because the two word() calls in one expression would be unsequenced.
  const uint64_t low = word();
  return low | (static_cast<uint64_t>(word()) << 32);
}

std::string PrintfFormatter::format(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out.push_back(pattern[i]);
      continue;
    }
    // The host's printf formats each conversion from a rebuilt specification.
    std::string spec = "%";
    size_t j = i + 1;
    while (j < pattern.size() && std::strchr("-+ #0", pattern[j])) spec.push_back(pattern[j++]);
    auto number = [&]() {
      if (j < pattern.size() && pattern[j] == '*') {
        // A '*' takes the next argument word as a signed int, so a width of -5 becomes "%-5",
        // which left-justifies just as a negative width does in C.
        spec += std::to_string(static_cast<int32_t>(word()));
        ++j;
        return;
      }
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') spec.push_back(pattern[j++]);
    };
    number();
    if (j < pattern.size() && pattern[j] == '.') {
      spec.push_back('.');
      ++j;
      number();
    }
    int size = 32;  // bits of the integer argument
    bool wide = false;
    for (bool more = true; more && j < pattern.size();) {
      switch (pattern[j]) {
        case 'h':
          // A second h turns 16 into 8, giving the hh size.
          size = size == 16 ? 8 : 16;
          ++j;
          break;
        case 'l':
          // "ll" raises only a plain 32-bit size to 64. A lone l keeps 32 bits (long is 32 bits)
          // and marks c or s as wide.
          if (size == 32 && j + 1 < pattern.size() && pattern[j + 1] == 'l') {
            size = 64;
            j += 2;
          } else {
            wide = true;
            ++j;
          }
          break;
        case 'L':
        case 'q':
        case 'j':
          size = 64;
          ++j;
          break;
        case 'z':
        case 't':
        case 'w':
          // size_t and ptrdiff_t are 32 bits here, so z and t leave the size alone. Only w marks
          // wide text.
          wide = pattern[j] == 'w';
          ++j;
          break;
        case 'I':
          if (pattern.compare(j, 3, "I64") == 0) {
            size = 64;
            j += 3;
          } else if (pattern.compare(j, 3, "I32") == 0) {
            j += 3;
          } else {
            ++j;  // pointer-sized: 32 bits
          }
          break;
        default:
          more = false;
      }
    }
    // A pattern that ends inside a conversion drops that unfinished conversion and stops
    // formatting.
    if (j >= pattern.size()) break;
    const char conv = pattern[j];
    i = j;
    switch (conv) {
      case '%':
        out.push_back('%');
        break;
      case 'd':
      case 'i': {
        // The word is read as signed and then narrowed for h or hh, so 0x0000FFFF printed with %hd
        // gives -1. The spec gets "ll" to match the long long passed in.
        long long v = size == 64 ? static_cast<long long>(doubleWord()) : static_cast<int32_t>(word());
        if (size == 16) v = static_cast<int16_t>(v);
        if (size == 8) v = static_cast<int8_t>(v);
        append(out, spec + "ll" + conv, v);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v = size == 64 ? doubleWord() : word();
        if (size == 16) v = static_cast<uint16_t>(v);
        if (size == 8) v = static_cast<uint8_t>(v);
        append(out, spec + "ll" + conv, v);
        break;
      }
      case 'p': {
        // The pointer is always printed as eight upper-case hex digits; any flags or width in spec
        // are ignored.
        append(out, "%08X", word());
        break;
      }
      case 'c':
      case 'C': {
        const uint32_t c = word();
        const bool isWide = conv == 'C' || wide;
        // A wide character above 0xff has no single-byte form, so it prints as '?'.
        append(out, spec + "c", isWide && c > 0xff ? '?' : static_cast<int>(c & 0xff));
        break;
      }
      case 's':
      case 'S': {
        const uint32_t p = word();
        std::string text;
        if (p == 0) {
          text = "(null)";
        } else if (conv == 'S' || wide) {
          for (char16_t c : machine.readWideString(p)) text.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        } else {
          text = machine.readString(p);
        }
        append(out, spec + "s", text.c_str());
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // A floating argument fills two stack words, and its bits are reinterpreted as a double
        // whatever size prefix was given.
        const double v = std::bit_cast<double>(doubleWord());
        append(out, spec + conv, v);
        break;
      }
      case 'n':
        throw PeError("printf with %n is refused");
      default:
        // An unknown conversion is copied out as written, and it takes no argument.
        out += spec;
        out.push_back(conv);
    }
  }
  return out;
}
