// Output folders in the process: made, or taken when empty or written by
// the same tool before; refused when they hold anything else, naming the
// first such file; a run that does not finish removes what it made and
// nothing else; a file appears whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "OwnedFolder.h"
#include "StagedFile.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every file under root (relative path, bytes), folders as "name/".
std::map<std::string, std::string> contents(const fs::path& root) {
  std::map<std::string, std::string> found;
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    found[entry.is_directory() ? relative + "/" : relative] = entry.is_directory() ? "" : readText(entry.path());
  }
  return found;
}

class OwnedFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() /
              ("owned-folder-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }
  void TearDown() override { fs::remove_all(scratch); }

  // A run of the tool "kit" that writes a.txt and sub/b.txt.
  bool writeRun(const fs::path& root, std::string& error) {
    OwnedFolder out("kit");
    if (!out.claim(root, error) || !out.writeFile("a.txt", "A", error) || !out.writeFile("sub/b.txt", "B", error))
      return false;
    out.finish();
    return true;
  }

  fs::path scratch;
};

TEST_F(OwnedFolderTest, FoldersTakenAndRefused) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> before;  // files there before the run
    bool earlierRun;                            // a finished run of the tool first
    bool taken;
    std::string named;  // the file the refusal names
  };
  const Case cases[] = {
      {"a new folder", {}, false, true, ""},
      {"an empty folder", {{"", ""}}, false, true, ""},
      {"written by the tool before", {}, true, true, ""},
      {"an installed Hydrogen kit", {{"drumkit.xml", "<x/>"}, {"n036-v127.wav", "RIFF"}}, false, false, "drumkit.xml"},
      {"an LV2 bundle", {{"manifest.ttl", "@prefix"}, {"Brakkum2.so", "ELF"}}, false, false, "Brakkum2.so"},
      {"a user's file deep down", {{"x/y/z/notes.txt", "mine"}}, false, false, "x/y/z/notes.txt"},
      {"a user's file beside an earlier run", {{"sub/mine.txt", "mine"}}, true, false, "sub/mine.txt"},
      {"a user's file named like ours", {{"a.txt", "mine"}}, false, false, "a.txt"},
      {"another tool's record", {{".other-files", "a.txt\n"}, {"a.txt", "mine"}}, false, false, ".other-files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = scratch / "out";
    fs::remove_all(root);
    std::string error;
    if (c.earlierRun) {
      ASSERT_TRUE(writeRun(root, error)) << error;
    }
    for (const auto& [name, text] : c.before) {
      if (name.empty()) {
        fs::create_directories(root);
      } else {
        writeText(root / name, text);
      }
    }
    const std::map<std::string, std::string> untouched = contents(root);
    error.clear();
    EXPECT_EQ(writeRun(root, error), c.taken) << error;
    if (c.taken) {
      EXPECT_EQ(readText(root / "a.txt"), "A");
      EXPECT_EQ(readText(root / "sub/b.txt"), "B");
      EXPECT_EQ(readText(root / ".kit-files"), "a.txt\nsub/b.txt\n");
    } else {
      EXPECT_NE(error.find("holds files this tool did not write (" + c.named), std::string::npos) << error;
      EXPECT_EQ(contents(root), untouched);
    }
  }
  // A file where the folder should be.
  writeText(scratch / "file", "mine");
  std::string error;
  EXPECT_FALSE(writeRun(scratch / "file", error));
  EXPECT_NE(error.find("exists and is no folder"), std::string::npos) << error;
  EXPECT_EQ(readText(scratch / "file"), "mine");
}

TEST_F(OwnedFolderTest, ARunThatFailsRemovesWhatItMadeAndNothingElse) {
  std::string error;
  // Made in this run, with a missing folder above it: all of it goes.
  {
    OwnedFolder out("kit");
    ASSERT_TRUE(out.claim(scratch / "new" / "kit", error)) << error;
    ASSERT_TRUE(out.writeFile("a.txt", "A", error)) << error;
    ASSERT_TRUE(out.writeFile("deep/er/b.txt", "B", error)) << error;
    StagedFile half;
    ASSERT_TRUE(out.stage("c.txt", half, error)) << error;
    std::ofstream(half.path()) << "half of it";
    // No finish(): the run failed.
  }
  EXPECT_FALSE(fs::exists(scratch / "new"));

  // An earlier run's folder: its files stay (a.txt replaced whole), the new
  // ones go, and the record lists what is there.
  ASSERT_TRUE(writeRun(scratch / "kit", error)) << error;
  {
    OwnedFolder out("kit");
    ASSERT_TRUE(out.claim(scratch / "kit", error)) << error;
    ASSERT_TRUE(out.writeFile("a.txt", "A2", error)) << error;
    ASSERT_TRUE(out.writeFile("new/c.txt", "C", error)) << error;
  }
  EXPECT_EQ(contents(scratch / "kit"),
            (std::map<std::string, std::string>{
                {".kit-files", "a.txt\nsub/b.txt\n"}, {"a.txt", "A2"}, {"sub/", ""}, {"sub/b.txt", "B"}}));
  // Paths that leave the folder are no file of it.
  OwnedFolder out("kit");
  ASSERT_TRUE(out.claim(scratch / "kit", error)) << error;
  for (const char* outside : {"../x.txt", "/tmp/x.txt", "sub/../../x.txt"}) {
    SCOPED_TRACE(outside);
    error.clear();
    EXPECT_FALSE(out.writeFile(outside, "X", error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(fs::exists(scratch / "x.txt"));
  out.finish();
}

TEST_F(OwnedFolderTest, AStagedFileReplacesItsTargetWholeOrNotAtAll) {
  const fs::path target = scratch / "out.png";
  writeText(target, "the user's earlier picture");
  {
    StagedFile staged;
    std::string error;
    ASSERT_TRUE(staged.reserve(target, error)) << error;
    std::ofstream(staged.path()) << "half";
    // Not committed.
  }
  EXPECT_EQ(readText(target), "the user's earlier picture");
  EXPECT_EQ(contents(scratch).size(), 1u) << "no staged file left";
  std::string error;
  ASSERT_TRUE(StagedFile::writeFile(target, "new", error)) << error;
  EXPECT_EQ(readText(target), "new");
  EXPECT_EQ(contents(scratch).size(), 1u);
  EXPECT_FALSE(StagedFile::writeFile(scratch / "no such folder" / "x", "new", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
