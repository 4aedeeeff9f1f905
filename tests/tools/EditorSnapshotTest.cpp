// EditorSnapshot as a user runs it: on a 1024 x 768 screen (Brakkum2's
// editor, 594 pixels high, used to be placed so that it ran off the screen,
// and the X error ended the tool), on a screen too small for any editor
// (a screen of its own), and with malformed numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// A PNG's size from its IHDR chunk; 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& path) {
  // Reads the first 24 bytes: the 8-byte PNG signature, the IHDR length, its type at bytes 12 to
  // 15, then width and height; a short file or a wrong signature or chunk letter gives {} and so 0
  // x 0.
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof(header)) || header[1] != 'P' || header[12] != 'I') return {};
  // A big-endian 32-bit value at `at`; bytes 00 00 01 49 give 329.
  const auto word = [&](int at) {
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 | header[at + 3];
  };
  return {word(16), word(20)};
}

class EditorSnapshotTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the process id keep concurrent runs and separate tests out of each
    // other's folder; removing it first clears anything left by an earlier run.
    scratch = fs::temp_directory_path() /
              ("snapshot-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }
  void TearDown() override { fs::remove_all(scratch); }

  plugin_test::RunResult snapshot(const std::vector<std::string>& args) {
    return plugin_test::runTool(SNAPSHOT_PATH, args, scratch);
  }

  fs::path scratch;
};

TEST_F(EditorSnapshotTest, EditorsOnSmallScreens) {
  const struct {
    int width;
    int height;
    const char* plugin;
    uint32_t editorWidth;
    uint32_t editorHeight;
    bool ownScreen;  // too small: the tool takes a screen of its own
  } cases[] = {
      {1024, 768, BRAKKUM2_PATH, 329, 594, false},
      {1024, 768, TROMMEX_PATH, 408, 380, false},
      {640, 480, BRAKKUM2_PATH, 329, 594, true},
      {320, 240, TROMMEX_PATH, 408, 380, true},
  };
  // Each case starts its own virtual screen of the case's size, which goes away at the end of the
  // iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + c.plugin);
    XvfbServer screen;
    ASSERT_TRUE(screen.start(c.width, c.height)) << screen.error();
    const fs::path png = scratch / "editor.png";
    // Without this, a picture from the previous case could pass the size check when the tool wrote
    // nothing.
    fs::remove(png);
    const plugin_test::RunResult run = snapshot({c.plugin, png.string(), "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The picture has the editor's own size even when the screen is smaller than it.
    EXPECT_EQ(pngSize(png), std::make_pair(c.editorWidth, c.editorHeight));
    // The notice appears exactly in the cases marked ownScreen, and never together with an X
    // error.
    EXPECT_EQ(run.err.find("does not fit on the screen") != std::string::npos, c.ownScreen) << run.err;
    EXPECT_EQ(run.err.find("X error"), std::string::npos) << run.err;
  }
}

TEST_F(EditorSnapshotTest, MalformedNumbersAreRefused) {
  XvfbServer screen;
  ASSERT_TRUE(screen.start(1024, 768)) << screen.error();
  const fs::path png = scratch / "editor.png";
  const struct {
    std::vector<std::string> rest;
    const char* message;
  } cases[] = {
      {{"abc"}, "the program must be a whole number"},
      {{"4294967296"}, "the program must be a whole number"},
      {{"-1"}, "the program must be a whole number"},
      {{" 1"}, "the program must be a whole number"},
      {{"9"}, "has no program 9"},
      {{"0", "4294967296=0.5"}, "is not index=value"},
      {{"0", "x=0.5"}, "is not index=value"},
      {{"0", "3=nan"}, "is not index=value"},
      {{"0", "3=0.5abc"}, "is not index=value"},
      {{"0", "3=2"}, "is not index=value"},
      {{"0", "84=0.5"}, "has no parameter 84"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest.back());
    // The arguments are the plug-in, the picture's path, the program, then index=value pairs.
    std::vector<std::string> args = {BRAKKUM2_PATH, png.string()};
    args.insert(args.end(), c.rest.begin(), c.rest.end());
    const plugin_test::RunResult run = snapshot(args);
    // A refused number ends the tool with code 2 before it writes a picture, so the file stays
    // absent across all cases.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(png));
  }
  // Program 2 and parameter 83, the last that "has no parameter 84" leaves, with values inside 0
  // to 1, are accepted.
  const plugin_test::RunResult good = snapshot({BRAKKUM2_PATH, png.string(), "2", "0=0.25", "83=1"});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(pngSize(png), std::make_pair(329u, 594u));
}

}  // namespace
