// Conversions between the ANSI code pages the emulated process knows and
// UTF-16: the ANSI and OEM code page is Windows-1252 (as on a Western
// European Windows), and UTF-8 (65001). Other code pages are not known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CodePage {
 public:
  static constexpr uint32_t kAnsi = 1252;
  static constexpr uint32_t kUtf8 = 65001;

  // The code page a code page argument names (0 and 1 mean the ANSI and
  // OEM pages, 3 the thread's), or nullopt when it is not known.
  static std::optional<uint32_t> resolve(uint32_t codePage);
  // nullopt when the bytes are not valid in the code page (UTF-8 only).
  static std::optional<std::u16string> decode(uint32_t codePage, const std::string& bytes);
  // Characters the code page cannot hold become defaultChar and set usedDefault.
  static std::string encode(uint32_t codePage, const std::u16string& text, char defaultChar, bool& usedDefault);
};
