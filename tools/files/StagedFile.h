// A file written under a temporary name beside its target and moved onto it
// in one step when complete, so that the target never holds half of it: a
// failed or interrupted write leaves the target as it was.
#pragma once

#include <filesystem>
#include <string>

class StagedFile {
 public:
  StagedFile() = default;
  // Removes the staged file unless it was committed.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Makes a new empty file beside target named ".<name>.XXXXXX" (a name no
  // other file has), for the caller to write through path(). Also names it
  // to GuardedRun, so that a plug-in that crashes the tool leaves no part
  // behind. False with error set ("TARGET: why").
  bool reserve(const std::filesystem::path& target, std::string& error);
  const std::string& path() const { return staged; }
  // Moves the staged file onto the target (replacing a file there).
  bool commit(std::string& error);
  // Writes bytes into the staged file and commits it.
  bool write(const std::string& bytes, std::string& error);

  // The whole of it for one file: bytes into target.
  static bool writeFile(const std::filesystem::path& target, const std::string& bytes, std::string& error);

 private:
  void discard();

  std::filesystem::path target;
  std::string staged;
};
