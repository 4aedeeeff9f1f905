/*
 * Writes a file by way of a temporary sibling: reserve makes the empty staged file, write fills
 * it, and commit renames it onto the target. discard, also run by the destructor, unlinks whatever
 * was staged but not committed. staged is non-empty while a staged file is held, and GuardedRun is
 * given the staged path on reserve and an empty one once it is gone.
 */
#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GuardedRun.h"

namespace fs = std::filesystem;

StagedFile::~StagedFile() {
  discard();
}

void StagedFile::discard() {
  if (staged.empty()) return;
  ::unlink(staged.c_str());
  GuardedRun::removeOnFailure("");
  staged.clear();
}

bool StagedFile::reserve(const fs::path& file, std::string& error) {
  discard();
  target = file;
  // The staged file sits in the same folder as the target, so the rename in commit stays within
  // one filesystem.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // Appended piece by piece: GCC 12 warns falsely of overlap in "." + name.
  std::string name = ".";
  name += file.filename().string();
  name += ".XXXXXX";
  std::string pattern = (folder / name).string();
  // mkstemp replaces the XXXXXX with a fresh name and creates the file. The umask is then read by
  // setting it and putting it back, so with a mask of 022 the file ends up 0644.
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) {
    error = file.string() + ": cannot write (" + std::strerror(errno) + ")";
    return false;
  }
  // Ordinary permissions (mkstemp makes the file private).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  ::close(descriptor);
  staged = pattern;
  GuardedRun::removeOnFailure(staged);
  return true;
}

bool StagedFile::commit(std::string& error) {
  if (staged.empty()) {
    error = target.string() + ": nothing written";
    return false;
  }
  // rename replaces an existing target in one step, so a reader sees either the old file or the
  // new one.
  if (std::rename(staged.c_str(), target.c_str()) != 0) {
    error = target.string() + ": cannot write (" + std::strerror(errno) + ")";
    discard();
    return false;
  }
  staged.clear();
  GuardedRun::removeOnFailure("");
  return true;
}

bool StagedFile::write(const std::string& bytes, std::string& error) {
  if (staged.empty()) {
    error = target.string() + ": nothing written";
    return false;
  }
  std::FILE* file = std::fopen(staged.c_str(), "wb");
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // errno is taken right after fwrite, before fclose can change it.
  const int writeError = errno;
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    error = target.string() + ": cannot write (" + std::strerror(writeError ? writeError : errno) + ")";
    discard();
    return false;
  }
  return commit(error);
}

bool StagedFile::writeFile(const fs::path& target, const std::string& bytes, std::string& error) {
  StagedFile file;
  return file.reserve(target, error) && file.write(bytes, error);
}
