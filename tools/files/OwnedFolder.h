// A folder a tool writes its output into (a kit export, an LV2 preset
// bundle): the tool makes it, or takes it when it is empty or holds only
// files the same tool wrote there before, and refuses any other, naming
// the first file it did not write. What it writes is listed in a record
// file in the folder (".<tool>-files"), one path a line, each line added
// before its file appears, so that even an interrupted run leaves a record
// of everything it put there. Every file is written whole (StagedFile).
// A run that does not finish removes what it made: the files new in this
// run and the folders it made; a file of an earlier run it replaced stays
// replaced. Nothing else in the folder is ever touched.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "StagedFile.h"

class OwnedFolder {
 public:
  // tool names the record file.
  explicit OwnedFolder(std::string tool);
  // Undoes the run unless finish() was called.
  ~OwnedFolder();
  OwnedFolder(const OwnedFolder&) = delete;
  OwnedFolder& operator=(const OwnedFolder&) = delete;

  // Takes root (see above). False with error set otherwise.
  bool claim(const std::filesystem::path& root, std::string& error);
  const std::filesystem::path& root() const { return folder; }

  // root/relative as a folder, made when missing.
  bool makeFolder(const std::filesystem::path& relative, std::string& error);
  // Staging for root/relative: the file is recorded as ours and reserved
  // beside its target; the caller writes staged.path() and commits.
  bool stage(const std::filesystem::path& relative, StagedFile& staged, std::string& error);
  // bytes as root/relative, whole.
  bool writeFile(const std::filesystem::path& relative, const std::string& bytes, std::string& error);

  // The run is complete: everything stays.
  void finish() { finished = true; }
  // Removes the files new in this run and the folders this run made (when
  // empty); the record keeps only what remains.
  void undo();

  // The name of the record file of a tool.
  static std::string recordName(const std::string& tool);

 private:
  bool record(const std::string& relative, std::string& error);

  std::string recordFile;
  std::filesystem::path folder;
  bool claimed = false;
  bool finished = false;
  std::set<std::string> earlier;            // listed before this run
  std::set<std::string> listed;             // listed now
  std::vector<std::string> newFiles;        // first written in this run
  std::vector<std::filesystem::path> made;  // folders made in this run, outermost first
};
