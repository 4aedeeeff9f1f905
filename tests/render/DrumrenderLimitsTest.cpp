// drumrender against what files and options can do to it: special files and
// files beyond the size limits are refused before they are read, parameter
// values outside 0..1 and renders beyond --max-length are refused, a plug-in
// that outputs NaN makes the render fail, and very many tracks or notes
// render in about the time of the audio.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MidiSchedule.h"
#include "RenderTestSupport.h"
#include "SmfBuilder.h"

namespace {

namespace fs = std::filesystem;
using plugin_test::RunResult;

class DrumrenderLimitsTest : public render_test::ScratchTest {
 protected:
  // Runs drumrender with these arguments and an output in the scratch
  // folder; a refusal must leave no output behind.
  void expectRefusal(const std::string& what, std::vector<std::string> args, int exitCode, const std::string& message) {
    SCOPED_TRACE(what);
    const std::string out = path("out.wav");
    args.insert(args.end(), {"--out", out});
    const RunResult result = drumrender(args);
    EXPECT_TRUE(result.exited) << "ended by a signal";
    EXPECT_EQ(result.exitCode, exitCode) << result.err;
    EXPECT_EQ(result.err.rfind("drumrender: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out)) << "wrote an output anyway";
    fs::remove(out);
  }

  // A file of the given size that takes no disk space.
  void sparseFile(const std::string& name, off_t size) {
    const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
};

TEST_F(DrumrenderLimitsTest, SpecialFilesAreRefusedUnread) {
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // Nobody writes to the FIFO: reading it would block for ever.
  for (const char* option : {"--midi", "--chunk"}) {
    const std::string kind = std::string(option) == "--midi" ? "the MIDI file" : "the chunk file";
    expectRefusal(std::string(option) + " /dev/zero", {"--plugin", TROMMEX_PATH, option, "/dev/zero"}, 1,
                  "/dev/zero: " + kind + " is a character device, not a regular file");
    expectRefusal(std::string(option) + " FIFO", {"--plugin", TROMMEX_PATH, option, fifo}, 1,
                  fifo + ": " + kind + " is a FIFO, not a regular file");
    expectRefusal(std::string(option) + " folder", {"--plugin", TROMMEX_PATH, option, dir.string()}, 1,
                  kind + " is a folder, not a regular file");
  }
}

TEST_F(DrumrenderLimitsTest, FilesBeyondTheLimitsAreRefused) {
  constexpr off_t kMidiLimit = off_t{64} << 20;
  constexpr off_t kChunkLimit = 64 << 10;
  sparseFile("limit.mid", kMidiLimit);
  sparseFile("over.mid", kMidiLimit + 1);
  sparseFile("limit.chunk", kChunkLimit);
  sparseFile("over.chunk", kChunkLimit + 1);
  ASSERT_EQ(MidiSchedule::kMaxFileBytes, static_cast<size_t>(kMidiLimit));
  // At the limit the file is read (and found to be no MIDI file), one byte
  // more is refused unread.
  expectRefusal("MIDI file at the limit", {"--plugin", TROMMEX_PATH, "--midi", path("limit.mid")}, 1,
                path("limit.mid") + ": byte 0: not a Standard MIDI File");
  expectRefusal("MIDI file over the limit", {"--plugin", TROMMEX_PATH, "--midi", path("over.mid")}, 1,
                path("over.mid") + ": the MIDI file has 67108865 bytes, more than the limit of 64 MB (67108864 bytes)");
  expectRefusal("chunk file at the limit", {"--plugin", TROMMEX_PATH, "--chunk", path("limit.chunk")}, 1,
                "rejected the chunk (65536 bytes)");
  expectRefusal("chunk file over the limit", {"--plugin", TROMMEX_PATH, "--chunk", path("over.chunk")}, 1,
                path("over.chunk") + ": the chunk file has 65537 bytes, more than the limit of 64 KB (65536 bytes)");
}

TEST_F(DrumrenderLimitsTest, ParameterValuesMustBeFiniteAndFrom0To1) {
  for (const char* value : {"1e9", "nan", "NAN", "inf", "-inf", "infinity", "-0.001", "1.0000001", "1e30", "0x2"}) {
    expectRefusal(std::string("--set 4=") + value, {"--plugin", TROMMEX_PATH, "--set", std::string("4=") + value}, 2,
                  "--set needs a VALUE from 0 to 1");
  }
  // The ends of the range are taken; -0 is stored as 0.
  const struct {
    const char* text;
    uint32_t bits;
  } accepted[] = {{"0", 0x00000000}, {"-0", 0x00000000}, {"1", 0x3F800000}, {"0.5", 0x3F000000}};
  for (const auto& value : accepted) {
    SCOPED_TRACE(value.text);
    const RunResult result =
        drumrender({"--plugin", TROMMEX_PATH, "--tail", "0", "--rate", "8000", "--set", std::string("4=") + value.text,
                    "--save-chunk", path("state.chunk"), "--out", path("ok.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(path("state.chunk"), std::ios::binary);
    const std::vector<char> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(chunk.size(), 448u);
    uint32_t stored = 0;
    std::memcpy(&stored, chunk.data() + 4 * 4, 4);
    EXPECT_EQ(stored, value.bits);
  }
}

TEST_F(DrumrenderLimitsTest, RendersLongerThanMaxLengthAreRefusedBeforeWriting) {
  // The demo is 8 s of music; with the default 2 s tail, 10 s.
  expectRefusal("demo over --max-length", {"--plugin", TROMMEX_PATH, "--max-length", "9.99"}, 1,
                "the demo: the render would last 10.00 s with the tail, more than --max-length 9.99 s");
  const RunResult exact =
      drumrender({"--plugin", TROMMEX_PATH, "--rate", "8000", "--max-length", "10", "--out", path("ten.wav")});
  EXPECT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_EQ(render_test::readWav(path("ten.wav")).frames(), 80000);

  // One tick a quarter at the slowest tempo (16.78 s a tick): a note at
  // tick 215 comes at 3607 s, past the default hour.
  SmfBuilder slow(1);
  slow.tempo(0, 0xFFFFFF);
  slow.message(215, 0x99, 36, 100);
  slow.write(path("slow.mid"));
  expectRefusal("file over the default hour", {"--plugin", TROMMEX_PATH, "--midi", path("slow.mid"), "--tail", "0"}, 1,
                path("slow.mid") + ": the render would last 3607.10 s with the tail, more than --max-length 3600 s");
  // Ticks as far as the format goes: 2^32 ticks of 16.78 s.
  SmfBuilder endless(1);
  endless.tempo(0, 0xFFFFFF);
  for (uint32_t at = 0; at < 4000000000u; at += (1u << 28) - 1) endless.meta(at, 0x01, {});
  endless.write(path("endless.mid"));
  expectRefusal("file of two thousand years", {"--plugin", TROMMEX_PATH, "--midi", path("endless.mid")}, 1,
                "more than --max-length 3600 s");

  for (const char* bad : {"0", "0.5", "86401", "nan", "an hour"}) {
    expectRefusal(std::string("--max-length ") + bad, {"--plugin", TROMMEX_PATH, "--max-length", bad}, 2,
                  "--max-length must be a number of seconds from 1 to 86400");
  }
}

TEST_F(DrumrenderLimitsTest, NonFiniteOutputFailsTheRender) {
  // The plug-in outputs NaN (left) and infinity (right) at frames 1000 to
  // 1002 and 0.25 everywhere else.
  for (const char* bits : {"16", "32f"}) {
    SCOPED_TRACE(bits);
    const std::string out = path("nan.wav");
    const RunResult result =
        drumrender({"--plugin", NAN_PLUGIN_PATH, "--rate", "8000", "--tail", "0", "--bits", bits, "--out", out});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("peak 0.2500"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(", 6 non-finite samples (written as 0)"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("drumrender: " + std::string(NAN_PLUGIN_PATH) +
                              ": the plug-in output 6 non-finite "
                              "samples (NaN or infinite), the first at "
                              "frame 1000 (0.125 s)"),
              std::string::npos)
        << result.err;
    const render_test::Wav wav = render_test::readWav(out);
    ASSERT_EQ(wav.frames(), 64000);
    for (int64_t frame = 998; frame < 1005; ++frame) {
      const float expected = frame >= 1000 && frame < 1003 ? 0.0f : 0.25f;
      EXPECT_EQ(wav.at(frame, 0), expected) << "frame " << frame;
      EXPECT_EQ(wav.at(frame, 1), expected) << "frame " << frame;
    }
    fs::remove(out);
  }
}

// Files that took libsmf minutes: no time is asserted, but the test
// program's timeout catches a reader that is quadratic again.
TEST_F(DrumrenderLimitsTest, ManyTracksAndManyNotesRender) {
  {
    SmfBuilder smf(480);
    for (size_t track = 0; track < 1001; ++track) {
      const auto t = static_cast<uint32_t>(track);
      for (uint32_t i = 0; i < 40; ++i) {
        smf.message(i * 240 + t % 240, 0x99, static_cast<uint8_t>(36 + (t + i) % 13), 100, track);
        smf.message(i * 240 + t % 240 + 60, 0x89, static_cast<uint8_t>(36 + (t + i) % 13), 0, track);
      }
      if (track % 10 == 0) smf.tempo(t * 9, 400000 + 100 * t, track);
    }
    smf.endOfTrack(9600);
    smf.write(path("tracks.mid"));
    MidiSchedule schedule;
    std::string error;
    ASSERT_TRUE(schedule.loadFile(path("tracks.mid"), 8000, error)) << error;
    EXPECT_EQ(schedule.events().size(), 1001u * 80u);
    const RunResult result = drumrender({"--plugin", TROMMEX_FIXED_PATH, "--midi", path("tracks.mid"), "--rate", "8000",
                                         "--tail", "0", "--out", path("tracks.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(render_test::readWav(path("tracks.wav")).frames(), schedule.endFrame());
  }
  {
    // 400,000 notes (and as many note-offs) in one track, 100 a tick at 96
    // ticks a quarter and 120 bpm: 4000 ticks, 20.8 s.
    SmfBuilder smf(96);
    smf.runningStatus(true);
    for (uint32_t i = 0; i < 400000; ++i) {
      smf.message(i / 100, 0x99, static_cast<uint8_t>(36 + i % 13), 100);
      smf.message(i / 100 + 1, 0x99, static_cast<uint8_t>(36 + i % 13), 0);
    }
    smf.write(path("notes.mid"));
    MidiSchedule schedule;
    std::string error;
    ASSERT_TRUE(schedule.loadFile(path("notes.mid"), 8000, error)) << error;
    EXPECT_EQ(schedule.events().size(), 800000u);
    EXPECT_EQ(schedule.endFrame(), 166667);  // 4000 ticks of 1/192 s at 8 kHz
    const RunResult result = drumrender({"--plugin", TROMMEX_FIXED_PATH, "--midi", path("notes.mid"), "--rate", "8000",
                                         "--tail", "0", "--out", path("notes.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(render_test::readWav(path("notes.wav")).frames(), schedule.endFrame());
  }
}

}  // namespace
