// Text in SFZ files: comments and opcode values that an SFZ reader takes
// as we meant them, whatever bytes they came in (TextBytes); the file is
// UTF-8.
#pragma once

#include <string>
#include <string_view>

class SfzText {
 public:
  // Every line of text as a "// " comment line, each ended by '\n'.
  static std::string comment(std::string_view text);
  // An opcode's value (a sample's path): it ends at white space and an
  // opcode or header starts with '<' or holds '=', so those become '_'.
  static std::string value(std::string_view text);
};
