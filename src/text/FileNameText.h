// A name from the outside world (a program, a plug-in, a kit) as a file or
// folder name that every file system takes, whatever bytes it came in
// (TextBytes).
#pragma once

#include <string>
#include <string_view>

class FileNameText {
 public:
  // Spaces become '-'; control characters go; / \ : * ? " < > | and every
  // character beyond ASCII become '_' (one per character); leading and
  // trailing dots go; a name Windows keeps for a device (CON, NUL, COM1,
  // ...) gets a '_'; at most mostBytes; never empty (fallback instead).
  static std::string safe(std::string_view text, size_t mostBytes, const std::string& fallback);
};
