/*
 * Reads a whole file into a byte vector after making sure it is a regular file no larger than the
 * limit, storing each refusal as "path: why" through fail. read checks the path with stat before
 * opening it, then checks the opened descriptor again with fstat through the same checkKind, so
 * the verdict is about the file actually opened. The read loop then grows its buffer only up to
 * limit + 1 bytes. That is enough to tell that a file grew past the limit without reading the rest
 * of it.
 */
#include "BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* natureOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// Names the limit in the largest unit that divides it exactly: 2097152 gives "2 MB (2097152
// bytes)", 3072 gives "3 KB (3072 bytes)", and 1536 stays "1536 bytes".
std::string limitText(size_t limit) {
  std::string text = std::to_string(limit) + " bytes";
  if (limit % (size_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MB (" + text + ")";
  if (limit % 1024 == 0) return std::to_string(limit >> 10) + " KB (" + text + ")";
  return text;
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd; }

 private:
  int fd;
};

}  // namespace

bool BoundedFile::fail(const std::string& path, const std::string& why) {
  lastError = path + ": " + why;
  return false;
}

bool BoundedFile::read(const std::string& path, std::vector<uint8_t>& bytes) {
  // Both are cleared first, so a failed call leaves no bytes and only its own message.
  bytes.clear();
  lastError.clear();
  const auto checkKind = [&](const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
      return fail(path, std::string("the ") + kind + " is " + natureOf(info.st_mode) + ", not a regular file");
    }
    if (static_cast<uint64_t>(info.st_size) > limit) {
      return fail(path, "the " + kind + " has " + std::to_string(info.st_size) + " bytes, more than the limit of " +
                            limitText(limit));
    }
    return true;
  };

  // Looked at before opening: opening a device or a FIFO can block or act.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return fail(path, "cannot open the " + kind + " (" + std::strerror(errno) + ")");
  }
  if (!checkKind(info)) return false;
  // O_NONBLOCK: should the path have become a FIFO since, opening it does
  // not wait for a writer; fstat then tells what was opened.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return fail(path, "cannot open the " + kind + " (" + std::strerror(errno) + ")");
  if (::fstat(file.get(), &info) != 0) {
    return fail(path, "cannot read the " + kind + " (" + std::strerror(errno) + ")");
  }
  if (!checkKind(info)) return false;

  // The file may still grow while it is read: never more than limit + 1.
  bytes.resize(static_cast<size_t>(info.st_size) + 1);
  size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      // Once the buffer holds limit + 1 bytes, reading stops: that one extra byte proves the file
      // is past the limit. Example: with limit 100 and a file reported as 40 bytes, the buffer
      // starts at 41 bytes. If the file grew, the buffer doubles to 82 and is then capped at 101.
      if (bytes.size() > limit) break;
      bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      bytes.clear();
      return fail(path, "cannot read the " + kind + " (" + std::strerror(errno) + ")");
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled > limit) {
    bytes.clear();
    return fail(path, "the " + kind + " grew past the limit of " + limitText(limit) + " while it was read");
  }
  bytes.resize(filled);
  return true;
}
