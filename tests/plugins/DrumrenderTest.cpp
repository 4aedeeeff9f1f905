// drumrender as a user runs it: MIDI files and the demo pattern through
// Trommex and a third-party instrument, chunks, sample formats, and every
// way it must refuse to work (non-zero exit and a message, never a crash).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "SmfBuilder.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using plugin_test::RunResult;
using render_test::readWav;
using render_test::Wav;

class DrumrenderTest : public render_test::ScratchTest {
 protected:
  RunResult run(const std::vector<std::string>& args) { return drumrender(args); }

  // Runs drumrender expecting success, and reads the WAV it wrote.
  Wav render(std::vector<std::string> args, const std::string& name) {
    const std::string out = (dir / name).string();
    args.insert(args.end(), {"--out", out});
    const RunResult result = run(args);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(out + ": "), std::string::npos) << "summary line: " << result.out;
    EXPECT_NE(result.out.find("peak"), std::string::npos) << result.out;
    // A short render shows no progress bar; warnings (a 16-bit render that
    // clips) may stand there.
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("drumrender: warning: ", 0), 0u) << result.err;
    }
    return readWav(out);
  }

  static int64_t firstSound(const Wav& wav) {
    for (size_t i = 0; i < wav.samples.size(); ++i) {
      if (wav.samples[i] != 0.0f) return static_cast<int64_t>(i) / wav.channels;
    }
    return -1;
  }

  static float peak(const Wav& wav) {
    float level = 0.0f;
    for (float sample : wav.samples) level = std::max(level, std::fabs(sample));
    return level;
  }
};

// Tempo 120 (half a second per quarter) at 480 ticks per quarter, then 240
// from tick 960 on: at 48 kHz a tick is 50 frames, later 25.
constexpr uint16_t kTicksPerQuarter = 480;
constexpr int64_t kFirstNoteFrame = 24000;   // tick 480
constexpr int64_t kSecondNoteFrame = 60000;  // tick 1440, after the tempo change

// Format 0, or format 1 with the tempo map in a track of its own.
SmfBuilder tempoChangeFile(bool withSecondNote, size_t noteTrack = 0) {
  SmfBuilder smf(kTicksPerQuarter);
  smf.tempo(0, 500000);
  smf.message(480, 0x99, 36, 110, noteTrack);
  smf.message(720, 0x89, 36, 0, noteTrack);
  smf.tempo(960, 250000);
  if (withSecondNote) smf.message(1440, 0x99, 39, 110, noteTrack);
  smf.endOfTrack(1440);
  return smf;
}

TEST_F(DrumrenderTest, FileEventsLandOnTheirExactFrameAcrossTempoChanges) {
  for (size_t noteTrack : {0, 1}) {
    SCOPED_TRACE(noteTrack == 0 ? "format 0" : "format 1, tempo map in its own track");
    tempoChangeFile(false, noteTrack).write(path("one.mid"));
    tempoChangeFile(true, noteTrack).write(path("two.mid"));
    // A block of 512 puts both notes in the middle of a block.
    const std::vector<std::string> common = {"--plugin", TROMMEX_PATH, "--rate", "48000",  "--block",
                                             "512",      "--tail",     "0.5",    "--bits", "32f"};
    std::vector<std::string> one = common, two = common;
    one.insert(one.end(), {"--midi", path("one.mid")});
    two.insert(two.end(), {"--midi", path("two.mid")});
    const Wav first = render(one, "one.wav");
    const Wav second = render(two, "two.wav");

    ASSERT_EQ(first.rate, 48000);
    ASSERT_EQ(first.channels, 2);
    // The file ends with its last event; the tail follows.
    EXPECT_EQ(first.frames(), kSecondNoteFrame + 24000);
    ASSERT_EQ(second.frames(), first.frames());

    const int64_t onset = firstSound(first);
    EXPECT_GE(onset, kFirstNoteFrame);
    EXPECT_LT(onset, kFirstNoteFrame + 4);

    // The second note (another voice) changes nothing before its frame and
    // is heard within a few frames of it.
    int64_t firstDifference = -1;
    for (int64_t frame = 0; frame < first.frames() && firstDifference < 0; ++frame) {
      if (first.at(frame, 0) != second.at(frame, 0) || first.at(frame, 1) != second.at(frame, 1)) {
        firstDifference = frame;
      }
    }
    EXPECT_GE(firstDifference, kSecondNoteFrame);
    EXPECT_LT(firstDifference, kSecondNoteFrame + 4);
  }
}

TEST_F(DrumrenderTest, BlockSizeDoesNotChangeTheRender) {
  tempoChangeFile(true).write(path("two.mid"));
  std::vector<Wav> renders;
  for (const char* block : {"512", "37", "4096"}) {
    renders.push_back(render({"--plugin", TROMMEX_FIXED_PATH, "--midi", path("two.mid"), "--block", block, "--bits",
                              "32f", "--tail", "0.25"},
                             std::string("block") + block + ".wav"));
  }
  // A voice falls silent at the end of the block in which its envelopes
  // died away, so the last whisper of its filter (far below 1e-5) ends at a
  // block boundary; everything audible is the same sample for sample.
  ASSERT_GT(peak(renders[0]), 0.1f);
  for (size_t r = 1; r < renders.size(); ++r) {
    ASSERT_EQ(renders[r].samples.size(), renders[0].samples.size());
    for (size_t i = 0; i < renders[0].samples.size(); ++i) {
      ASSERT_NEAR(renders[r].samples[i], renders[0].samples[i], 1e-5f) << "render " << r << ", sample " << i;
    }
  }
}

// The same render makes the same file, byte for byte: nothing in it records
// when it was written (libsndfile's PEAK chunk would, in float files).
TEST_F(DrumrenderTest, FloatFilesCarryNoTimeOfWriting) {
  const Wav wav = render({"--plugin", TROMMEX_FIXED_PATH, "--bits", "32f", "--tail", "0"}, "float.wav");
  ASSERT_GT(peak(wav), 0.1f);
  std::ifstream file(path("float.wav"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.find("PEAK"), std::string::npos);
}

TEST_F(DrumrenderTest, DemoPatternPlaysThroughBothTrommexBuilds) {
  for (const char* plugin : {TROMMEX_PATH, TROMMEX_FIXED_PATH}) {
    SCOPED_TRACE(plugin);
    // Four bars at 120 beats per minute (8 s) and the default 2 s tail.
    const Wav wav = render({"--plugin", plugin, "--bits", "32f"}, "demo.wav");
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.frames(), 10 * 44100);
    EXPECT_GE(firstSound(wav), 0);
    EXPECT_LT(firstSound(wav), 4) << "the pattern starts on the first frame";
    EXPECT_GT(peak(wav), 0.1f);
    // Something plays in every bar (2 s each) and the tail decays.
    for (int bar = 0; bar < 4; ++bar) {
      float level = 0.0f;
      for (int64_t frame = bar * 88200; frame < (bar + 1) * 88200; ++frame) {
        level = std::max(level, std::fabs(wav.at(frame, 0)));
      }
      EXPECT_GT(level, 0.01f) << "bar " << bar + 1;
    }
  }
}

TEST_F(DrumrenderTest, DemoFollowsRateAndTail) {
  const Wav wav = render({"--plugin", TROMMEX_PATH, "--rate", "48000", "--tail", "0.5"}, "demo.wav");
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.frames(), 8 * 48000 + 24000);
}

TEST_F(DrumrenderTest, ThirdPartyInstrumentPlaysAFile) {
  // Nekobi (DPF, mono output): one note from 0.25 s to 0.75 s.
  SmfBuilder smf(kTicksPerQuarter);
  smf.tempo(0, 500000);
  smf.message(240, 0x90, 45, 100);
  smf.message(720, 0x80, 45, 0);
  smf.endOfTrack(960);
  smf.write(path("bass.mid"));
  const Wav wav =
      render({"--plugin", NEKOBI_PATH, "--midi", path("bass.mid"), "--bits", "32f", "--tail", "0.5"}, "nekobi.wav");
  ASSERT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.frames(), 44100 / 2 * 3);
  float before = 0.0f, during = 0.0f;
  for (int64_t frame = 0; frame < wav.frames(); ++frame) {
    ASSERT_TRUE(std::isfinite(wav.at(frame, 0)));
    EXPECT_EQ(wav.at(frame, 0), wav.at(frame, 1)) << "a mono output goes to both channels";
    const float level = std::fabs(wav.at(frame, 0));
    if (frame < 11025) before = std::max(before, level);
    if (frame >= 11025 && frame < 33075) during = std::max(during, level);
  }
  EXPECT_LT(before, 1e-4f);
  EXPECT_GT(during, 0.01f);
}

TEST_F(DrumrenderTest, SavedChunkReproducesTheSettings) {
  const Wav defaults = render({"--plugin", TROMMEX_PATH, "--bits", "32f", "--tail", "0"}, "default.wav");
  const Wav set = render({"--plugin", TROMMEX_PATH, "--bits", "32f", "--tail", "0", "--set", "4=0.25", "--set=12=0.5",
                          "--save-chunk", path("state.chunk")},
                         "set.wav");
  EXPECT_NE(set.samples, defaults.samples) << "--set changes the sound";

  std::ifstream in(path("state.chunk"), std::ios::binary);
  const std::vector<char> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(chunk.size(), 448u);
  float stored[2];
  std::memcpy(&stored[0], chunk.data() + 4 * 4, 4);
  std::memcpy(&stored[1], chunk.data() + 4 * 12, 4);
  EXPECT_EQ(stored[0], 0.25f);
  EXPECT_EQ(stored[1], 0.5f);

  const Wav loaded =
      render({"--plugin", TROMMEX_PATH, "--bits", "32f", "--tail", "0", "--chunk", path("state.chunk")}, "loaded.wav");
  EXPECT_EQ(loaded.samples, set.samples);
}

TEST_F(DrumrenderTest, ProgramOptionSelectsABrakkum2Program) {
  const Wav first = render({"--plugin", BRAKKUM2_PATH, "--bits", "32f", "--tail", "0", "--program", "0"}, "p0.wav");
  const Wav second = render({"--plugin", BRAKKUM2_PATH, "--bits", "32f", "--tail", "0", "--program", "1"}, "p1.wav");
  EXPECT_GT(peak(first), 0.01f);
  EXPECT_GT(peak(second), 0.01f);
  EXPECT_NE(first.samples, second.samples);
}

TEST_F(DrumrenderTest, SampleFormatsStoreTheSignalClippedNotWrapped) {
  struct FormatCase {
    const char* bits;
    int subtype;
    float step;  // one quantisation step
  };
  const Wav reference = render({"--plugin", TROMMEX_PATH, "--bits", "32f", "--tail", "0"}, "float.wav");
  EXPECT_EQ(reference.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_GT(peak(reference), 1.0f) << "the demo drives past full scale, which this test needs";
  for (const FormatCase& c :
       {FormatCase{"16", SF_FORMAT_PCM_16, 1.0f / 32768}, FormatCase{"24", SF_FORMAT_PCM_24, 1.0f / 8388608}}) {
    SCOPED_TRACE(c.bits);
    const RunResult result = run({"--plugin", TROMMEX_PATH, "--tail", "0", "--bits", c.bits, "--out", path("pcm.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("samples clipped"), std::string::npos) << result.out;
    const Wav pcm = readWav(path("pcm.wav"));
    EXPECT_EQ(pcm.format, SF_FORMAT_WAV | c.subtype);
    ASSERT_EQ(pcm.samples.size(), reference.samples.size());
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
      const float expected = std::clamp(reference.samples[i], -1.0f, 1.0f);
      ASSERT_NEAR(pcm.samples[i], expected, 2.0f * c.step) << "sample " << i;
    }
  }
}

TEST_F(DrumrenderTest, RefusesWithAMessageAndNoOutput) {
  std::ofstream(path("bad.mid")) << "this is not a MIDI file\n";
  const std::vector<uint8_t> full = tempoChangeFile(true).bytes();
  std::ofstream(path("cut.mid"), std::ios::binary).write(reinterpret_cast<const char*>(full.data()), 20);
  std::vector<uint8_t> noEnd = full;
  noEnd[noEnd.size() - 2] = 0x01;  // the End of Track becomes an empty text
  std::ofstream(path("noend.mid"), std::ios::binary)
      .write(reinterpret_cast<const char*>(noEnd.data()), static_cast<std::streamsize>(noEnd.size()));
  std::vector<uint8_t> longTrack = full;
  longTrack[21] += 10;  // the track claims more bytes than the file has
  std::ofstream(path("long.mid"), std::ios::binary)
      .write(reinterpret_cast<const char*>(longTrack.data()), static_cast<std::streamsize>(longTrack.size()));
  std::ofstream(path("short.chunk"), std::ios::binary) << "0123456789";

  struct RefusalCase {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::string out = path("out.wav");
  const RefusalCase cases[] = {
      {"missing plug-in", {"--plugin", path("none.so")}, 1, "no such file"},
      {"not a plug-in", {"--plugin", NOT_A_PLUGIN_PATH}, 1, "not a VST 2.4 plug-in"},
      {"not even a library", {"--plugin", path("bad.mid")}, 1, "cannot load library"},
      {"plug-in returns null", {"--plugin", NULL_EFFECT_PATH}, 1, "returned no effect"},
      {"text as MIDI", {"--plugin", TROMMEX_PATH, "--midi", path("bad.mid")}, 1, "byte 0: not a Standard MIDI File"},
      {"truncated MIDI", {"--plugin", TROMMEX_PATH, "--midi", path("cut.mid")}, 1, "byte 14: the file ends inside"},
      {"track without End of Track", {"--plugin", TROMMEX_PATH, "--midi", path("noend.mid")}, 1, "no End of Track"},
      {"track longer than the file", {"--plugin", TROMMEX_PATH, "--midi", path("long.mid")}, 1, "past the end"},
      {"missing MIDI", {"--plugin", TROMMEX_PATH, "--midi", path("none.mid")}, 1, "cannot open the MIDI file"},
      {"unwritable output", {"--plugin", TROMMEX_PATH, "--out", path("no/such/dir/x.wav")}, 1, "cannot write"},
      {"output is a folder", {"--plugin", TROMMEX_PATH, "--out", dir.string()}, 1, "cannot write"},
      {"no such program", {"--plugin", TROMMEX_PATH, "--program", "1"}, 1, "program 1 does not exist"},
      {"no such parameter", {"--plugin", TROMMEX_PATH, "--set", "112=0.5"}, 1, "parameter 112 does not exist"},
      {"chunk of a wrong size", {"--plugin", TROMMEX_PATH, "--chunk", path("short.chunk")}, 1, "rejected the chunk"},
      {"missing chunk file", {"--plugin", TROMMEX_PATH, "--chunk", path("none.chunk")}, 1, "cannot open the chunk"},
      {"unwritable chunk", {"--plugin", TROMMEX_PATH, "--save-chunk", path("no/dir/c")}, 1, "no/dir/c: cannot write"},
      {"no plug-in given", {"--midi", path("bad.mid")}, 2, "--plugin is required"},
      {"unknown sample format", {"--plugin", TROMMEX_PATH, "--bits", "8"}, 2, "--bits must be"},
      {"rate not a number", {"--plugin", TROMMEX_PATH, "--rate", "fast"}, 2, "--rate must be"},
      {"block of zero", {"--plugin", TROMMEX_PATH, "--block", "0"}, 2, "--block must be"},
      {"malformed --set", {"--plugin", TROMMEX_PATH, "--set", "volume"}, 2, "--set needs INDEX=VALUE"},
      {"negative tail", {"--plugin", TROMMEX_PATH, "--tail", "-1"}, 2, "--tail must be"},
      {"unknown option", {"--plugin", TROMMEX_PATH, "--loud"}, 2, "unknown option --loud"},
      {"option without value", {"--out", out, "--plugin"}, 2, "--plugin needs a value"},
  };
  for (const RefusalCase& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--out") == args.end()) args.insert(args.end(), {"--out", out});
    const RunResult result = run(args);
    EXPECT_TRUE(result.exited) << c.what << ": ended by a signal";
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find("drumrender: "), std::string::npos) << c.what;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    EXPECT_FALSE(fs::exists(out)) << c.what << ": wrote an output anyway";
    fs::remove(out);
  }
}

}  // namespace
