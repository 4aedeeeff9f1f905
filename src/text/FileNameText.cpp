#include "FileNameText.h"

#include <cctype>
#include <cstring>

#include "TextBytes.h"

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an
// extension, in any case.
bool deviceName(const std::string& name) {
  const std::string base = lower(name.substr(0, name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

}  // namespace

std::string FileNameText::safe(std::string_view text, size_t mostBytes, const std::string& fallback) {
  const std::string utf8 = TextBytes::utf8(text);
  std::string name;
  for (size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const size_t length = TextBytes::sequenceAt(utf8, at, c);
    at += length == 0 ? 1 : length;
    if (c == ' ') {
      name += '-';
    } else if (c >= 0x80 || std::strchr("/\\:*?\"<>|", static_cast<char>(c))) {
      name += '_';
    } else {
      name += static_cast<char>(c);
    }
  }
  // Windows drops trailing dots; a leading one hides the file elsewhere.
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  if (name.size() > mostBytes) name.resize(mostBytes);
  while (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty()) name = fallback;
  if (deviceName(name)) name += '_';
  return name;
}
