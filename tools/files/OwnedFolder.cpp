/*
 * Keeps track of what a tool writes into one folder so that an unfinished run can be taken back.
 * claim decides whether the folder may be used and loads the earlier record. stage and writeFile
 * then make parent folders through makeFolder, append the path to the record through record, and
 * hand the bytes to StagedFile. The sets earlier and listed and the lists newFiles and made are
 * what undo works from, whether undo is called directly or by the destructor after a claim with no
 * finish.
 */
#include "OwnedFolder.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A relative path as the record lists it: '/' between parts.
std::string recordPath(const fs::path& relative) {
  return relative.lexically_normal().generic_string();
}

// A path that stays inside the folder.
bool inside(const fs::path& relative) {
  // Normalizing first means "a/../b" passes as "b", while "../x" or "a/../../x" keeps a ".." part
  // and is refused.
  if (relative.empty() || relative.is_absolute()) return false;
  for (const fs::path& part : relative.lexically_normal())
    if (part == "..") return false;
  return true;
}

}  // namespace

OwnedFolder::OwnedFolder(std::string tool) : recordFile(recordName(tool)) {}

OwnedFolder::~OwnedFolder() {
  if (claimed && !finished) undo();
}

std::string OwnedFolder::recordName(const std::string& tool) {
  return "." + tool + "-files";
}

bool OwnedFolder::claim(const fs::path& root, std::string& error) {
  folder = root;
  std::error_code code;
  const fs::file_status status = fs::status(root, code);
  if (!fs::exists(status)) {
    // Made here, with any missing folders above it.
    std::vector<fs::path> missing;
    // Walks up from the absolute root, collecting each level that does not exist yet. Example: for
    // /a/b/c where only /a exists, missing is [/a/b/c, /a/b] and made becomes [/a/b, /a/b/c], so
    // undo removes c before b.
    for (fs::path at = fs::absolute(root, code); !at.empty() && !fs::exists(at, code); at = at.parent_path()) {
      missing.push_back(at);
      if (at == at.parent_path()) break;
    }
    fs::create_directories(root, code);
    if (code) {
      error = root.string() + ": cannot make the folder (" + code.message() + ")";
      return false;
    }
    made.assign(missing.rbegin(), missing.rend());
    claimed = true;
    return true;
  }
  if (!fs::is_directory(status)) {
    error = root.string() + ": exists and is no folder";
    return false;
  }
  // What an earlier run of the tool wrote here.
  if (std::ifstream in(root / recordFile); in) {
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) earlier.insert(line);
  }
  std::vector<std::string> foreign;
  for (auto entry = fs::recursive_directory_iterator(root, code); !code && entry != fs::recursive_directory_iterator();
       entry.increment(code)) {
    const std::string relative = recordPath(fs::relative(entry->path(), root, code));
    // Folders hold nothing themselves; a symbolic link to one is followed
    // by no one here, so it counts as a file of its own.
    if (entry->is_directory() && !entry->is_symlink()) continue;
    if (entry->is_symlink()) entry.disable_recursion_pending();
    // The record file and every path an earlier run listed are allowed; any other file or link
    // makes the folder foreign.
    if (relative == recordFile || earlier.count(relative)) continue;
    foreign.push_back(relative);
  }
  if (code) {
    error = root.string() + ": cannot read the folder (" + code.message() + ")";
    return false;
  }
  if (!foreign.empty()) {
    std::sort(foreign.begin(), foreign.end());
    // Sorting makes the named file the same on every run; the rest are only counted.
    error = root.string() + ": the folder holds files this tool did not write (" + foreign.front() +
            (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : std::string()) +
            "); give a new or empty folder";
    return false;
  }
  listed = earlier;
  claimed = true;
  return true;
}

bool OwnedFolder::makeFolder(const fs::path& relative, std::string& error) {
  if (!inside(relative)) {
    error = relative.string() + ": not a folder inside " + folder.string();
    return false;
  }
  fs::path at = folder;
  std::error_code code;
  for (const fs::path& part : relative.lexically_normal()) {
    at /= part;
    // symlink_status does not follow links, so only a real folder is stepped through. When
    // create_directory makes nothing and reports no error, the part is reported as "in the way".
    if (fs::is_directory(fs::symlink_status(at, code))) continue;
    if (!fs::create_directory(at, code) || code) {
      error = at.string() + ": cannot make the folder (" + (code ? code.message() : std::string("in the way")) + ")";
      return false;
    }
    made.push_back(at);
  }
  return true;
}

bool OwnedFolder::record(const std::string& relative, std::string& error) {
  // A path already listed is not appended again, so writing the same file twice adds one line.
  if (listed.count(relative)) return true;
  std::ofstream out(folder / recordFile, std::ios::app | std::ios::binary);
  out << relative << '\n';
  out.close();
  if (out.fail()) {
    error = (folder / recordFile).string() + ": cannot write";
    return false;
  }
  listed.insert(relative);
  // Only paths the earlier record lacked go to newFiles: undo removes those and leaves a replaced
  // earlier file in place.
  if (!earlier.count(relative)) newFiles.push_back(relative);
  return true;
}

bool OwnedFolder::stage(const fs::path& relative, StagedFile& staged, std::string& error) {
  if (!inside(relative)) {
    error = relative.string() + ": not a file inside " + folder.string();
    return false;
  }
  if (relative.has_parent_path() && !makeFolder(relative.parent_path(), error)) return false;
  const fs::path target = folder / relative;
  std::error_code code;
  if (fs::is_directory(fs::symlink_status(target, code))) {
    error = target.string() + ": a folder is in the way";
    return false;
  }
  // The line is appended before the staged file exists, so the record names the file before it can
  // appear.
  return record(recordPath(relative), error) && staged.reserve(target, error);
}

bool OwnedFolder::writeFile(const fs::path& relative, const std::string& bytes, std::string& error) {
  StagedFile staged;
  return stage(relative, staged, error) && staged.write(bytes, error);
}

void OwnedFolder::undo() {
  std::error_code code;
  for (const std::string& relative : newFiles) {
    fs::remove(folder / relative, code);
    listed.erase(relative);
  }
  newFiles.clear();
  // With nothing left listed, the record itself goes. Otherwise it is rewritten whole, holding
  // only the paths that remain.
  if (listed.empty()) {
    fs::remove(folder / recordFile, code);
  } else {
    std::string text;
    for (const std::string& relative : listed) text += relative + "\n";
    std::string error;
    StagedFile::writeFile(folder / recordFile, text, error);
  }
  // Innermost first; a folder that still holds something stays.
  for (auto at = made.rbegin(); at != made.rend(); ++at) fs::remove(*at, code);
  made.clear();
  // Marked finished so the destructor does not undo a second time.
  finished = true;
}
