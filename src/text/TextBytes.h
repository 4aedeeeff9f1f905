// Text from the outside world as UTF-8 we can write into a file: names a
// host saved, file names, command-line arguments. The bytes may be in any
// code page: a valid UTF-8 sequence passes as it is, any other byte is read
// as Windows-1252 (what VST 2.4 hosts on Windows store), and control
// characters (C0, DEL, C1, the five bytes Windows-1252 leaves undefined, and
// the non-characters U+FFFE and U+FFFF) are dropped. Every format's own text
// piece (TurtleText, XmlText, SfzText, FileNameText) starts here.
#pragma once

#include <string>
#include <string_view>

class TextBytes {
 public:
  // oneLine: line breaks are control characters too. multiLine: '\n' stays
  // and "\r\n" or a lone '\r' becomes '\n'.
  enum class Lines { oneLine, multiLine };

  static std::string utf8(std::string_view bytes, Lines lines = Lines::oneLine);

  // The code point of a valid UTF-8 sequence at bytes[at] and its length in
  // bytes; 0 when the bytes there are no valid sequence (an overlong form, a
  // surrogate, past U+10FFFF, cut short).
  static size_t sequenceAt(std::string_view bytes, size_t at, char32_t& codePoint);
  // codePoint as UTF-8.
  static void append(std::string& text, char32_t codePoint);
};
