// What the render tests share: a scratch folder per test, files written from
// bytes, drumrender runs, and WAV files read back.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace render_test {

namespace fs = std::filesystem;

// Holds a whole WAV file as floats; after a failed read every field stays at zero and samples is
// empty.
struct Wav {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> samples;  // interleaved

  // With channels at 0, as after a failed read, this gives 0 rather than dividing by zero; 10
  // stereo samples give 5 frames.
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
  // Frame 2, channel 1 of a stereo file is sample 2 × 2 + 1 = 5.
  float at(int64_t frame, int channel) const { return samples[static_cast<size_t>(frame * channels + channel)]; }
};

inline Wav readWav(const std::string& path) {
  Wav wav;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // EXPECT_NE has already recorded the failure, so the test goes on and later checks see an empty
  // Wav.
  if (!file) return wav;
  wav.rate = info.samplerate;
  wav.channels = info.channels;
  wav.format = info.format;
  wav.samples.resize(static_cast<size_t>(info.frames * info.channels));
  EXPECT_EQ(sf_readf_float(file, wav.samples.data(), info.frames), info.frames);
  sf_close(file);
  return wav;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
  // file is complete when the function returns.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ScratchTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The suite name, test name and process id keep the folder apart from other tests and from the
    // same test run in another process.
    dir = fs::path(testing::TempDir()) /
          ("render-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    // Clears whatever an earlier run left under the same name before making the folder again.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  plugin_test::RunResult drumrender(const std::vector<std::string>& args) {
    return plugin_test::runTool(DRUMRENDER_PATH, args, dir);
  }

  fs::path dir;
};

}  // namespace render_test
