// Reads a whole file of bounded size. Only regular files are read: a FIFO,
// a device (/dev/zero, a terminal), a socket or a folder is refused before
// any byte is read, so a wrong path can neither block the reader nor feed it
// without end. Files larger than the limit are refused too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BoundedFile {
 public:
  // what names the file in messages ("MIDI file", "chunk file").
  BoundedFile(std::string what, size_t limitBytes) : kind(std::move(what)), limit(limitBytes) {}

  // The file's bytes; false with error() set ("PATH: why") when it cannot
  // be read, is no regular file or is larger than the limit.
  bool read(const std::string& path, std::vector<uint8_t>& bytes);

  const std::string& error() const { return lastError; }

 private:
  bool fail(const std::string& path, const std::string& why);

  std::string kind;
  size_t limit;
  std::string lastError;
};
