/*
 * Keeps interleaved float frames in a temporary file with no name. open creates the file, write
 * appends, rewind goes back to the first frame, and read returns the frames in the order they were
 * written. Every failure goes through fail(), which builds error() from the action, the folder and
 * errno.
 */
#include "FloatSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

FloatSpool::~FloatSpool() {
  if (fd >= 0) ::close(fd);
}

bool FloatSpool::fail(const std::string& what) {
  lastError = "cannot " + what + " the render's temporary file in " + where + " (" + std::strerror(errno) + ")";
  return false;
}

bool FloatSpool::open(const std::string& folder, int channels) {
  where = folder.empty() ? std::string(".") : folder;
  channelCount = channels;
  // A file without a name where the file system offers one, else a named
  // one removed at once.
  fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = where + "/.drumrender-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail("create");
    ::unlink(name.data());
  }
  return true;
}

bool FloatSpool::write(const float* interleaved, int64_t frames) {
  const auto* bytes = reinterpret_cast<const char*>(interleaved);
  size_t left = static_cast<size_t>(frames) * static_cast<size_t>(channelCount) * sizeof(float);
  while (left > 0) {
    const ssize_t done = ::write(fd, bytes, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A write that stores nothing without setting an error is reported as a full disk, so that
      // errno is not stale.
      if (done == 0) errno = ENOSPC;
      return fail("write");
    }
    bytes += done;
    left -= static_cast<size_t>(done);
  }
  return true;
}

bool FloatSpool::rewind() {
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail("rewind");
  return true;
}

bool FloatSpool::read(float* interleaved, int64_t frames) {
  auto* bytes = reinterpret_cast<char*>(interleaved);
  size_t left = static_cast<size_t>(frames) * static_cast<size_t>(channelCount) * sizeof(float);
  while (left > 0) {
    const ssize_t done = ::read(fd, bytes, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // Reaching the end of the file before all frames arrived, for example when asking for more
      // than was written, is reported as an I/O error.
      if (done == 0) errno = EIO;
      return fail("read");
    }
    bytes += done;
    left -= static_cast<size_t>(done);
  }
  return true;
}
