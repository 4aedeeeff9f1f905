/*
 * Fits text into SFZ: comment puts "// " before each line, and value turns spaces, <, > and = into
 * underscores.
 */
#include "SfzText.h"

#include <algorithm>

#include "TextBytes.h"

std::string SfzText::comment(std::string_view text) {
  const std::string lines = TextBytes::utf8(text, TextBytes::Lines::multiLine);
  std::string out;
  // If the converted text is empty or ends in '\n', the <= bound still writes a last, empty "// "
  // line.
  for (size_t start = 0; start <= lines.size();) {
    const size_t end = std::min(lines.find('\n', start), lines.size());
    out += "// " + lines.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

std::string SfzText::value(std::string_view text) {
  std::string out = TextBytes::utf8(text);
  for (char& c : out)
    if (c == ' ' || c == '<' || c == '>' || c == '=') c = '_';
  return out;
}
