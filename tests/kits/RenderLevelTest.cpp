// drumrender's level options and warnings on real renders: --gain scales
// every sample, --normalize puts the peak where it is asked (through a
// temporary file that leaves nothing behind), a PCM render that clips says
// so and what would help, a silent render names the notes the plug-in
// answers, and the progress bar is drawn on a terminal only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "SmfBuilder.h"

namespace {

namespace fs = std::filesystem;
using plugin_test::RunResult;

// Gives the largest absolute sample value in linear units, where 1.0 is full scale, and 0 for a
// file with no samples.
double peakOf(const render_test::Wav& wav) {
  double peak = 0.0;
  for (float sample : wav.samples) peak = std::max(peak, static_cast<double>(std::fabs(sample)));
  return peak;
}

// Gives every test the same base render, so a test's own options only add to or replace the
// defaults.
class RenderLevelTest : public render_test::ScratchTest {
 protected:
  // The demo through Brakkum2 at 8 kHz (it peaks at about +4 dBFS).
  RunResult render(std::vector<std::string> args, const std::string& out) {
    // The low rate and short tail keep each render small. These go first so that options a test
    // passes come after them.
    args.insert(args.begin(), {"--rate", "8000", "--tail", "0.5"});
    // The default plug-in is added only when the test names none, so a case can render through
    // another plug-in.
    if (std::find(args.begin(), args.end(), "--plugin") == args.end()) {
      args.insert(args.begin(), {"--plugin", BRAKKUM2_PATH});
    }
    args.insert(args.end(), {"--out", path(out)});
    return drumrender(args);
  }

  // Writes one note per 96 ticks at velocity 100. Each note starts on MIDI channel 10 (status
  // 0x99) and ends 24 ticks later. For {60, 37, 60} the notes start at ticks 0, 96 and 192, and
  // the track ends at 288.
  void writeNotes(const std::string& name, const std::vector<int>& notes) {
    SmfBuilder smf(96);
    uint32_t tick = 0;
    for (int note : notes) {
      smf.message(tick, 0x99, static_cast<uint8_t>(note), 100);
      smf.message(tick + 24, 0x89, static_cast<uint8_t>(note), 0);
      tick += 96;
    }
    smf.endOfTrack(tick);
    smf.write(path(name));
  }
};

// 32-bit float output keeps every scaled value, so gain can be checked exactly instead of within a
// rounding step.
TEST_F(RenderLevelTest, GainScalesEverySample) {
  ASSERT_EQ(render({"--bits", "32f"}, "plain.wav").exitCode, 0);
  const render_test::Wav plain = render_test::readWav(path("plain.wav"));
  for (const char* decibels : {"-6", "-0.5", "3.25", "-40"}) {
    SCOPED_TRACE(decibels);
    const RunResult result = render({"--bits", "32f", "--gain", decibels}, "gain.wav");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The summary shows the gain with an explicit sign: "-6" must appear as ", gain -" and "3.25"
    // as ", gain +".
    EXPECT_NE(result.out.find(std::string(", gain ") + (decibels[0] == '-' ? "" : "+")), std::string::npos)
        << result.out;
    const render_test::Wav scaled = render_test::readWav(path("gain.wav"));
    ASSERT_EQ(scaled.samples.size(), plain.samples.size());
    // The factor is worked out in double and then narrowed to float, just as the comparison below
    // needs. For example, -6 dB gives 10^-0.3, about 0.501. ASSERT_EQ then demands that each
    // output sample is exactly the float product.
    const float factor = static_cast<float>(std::pow(10.0, std::stod(decibels) / 20.0));
    for (size_t i = 0; i < plain.samples.size(); ++i) {
      ASSERT_EQ(scaled.samples[i], plain.samples[i] * factor) << "sample " << i;
    }
  }
  // No gain is no change at all.
  ASSERT_EQ(render({"--bits", "32f", "--gain", "0"}, "zero.wav").exitCode, 0);
  // With a gain of 0 the samples must match, not merely come close.
  EXPECT_EQ(render_test::readWav(path("zero.wav")).samples, plain.samples);
}

TEST_F(RenderLevelTest, NormalizePutsThePeakWhereAsked) {
  ASSERT_EQ(render({"--bits", "32f"}, "plain.wav").exitCode, 0);
  const render_test::Wav plain = render_test::readWav(path("plain.wav"));
  const double plainPeak = peakOf(plain);
  // The plain peak must be above 1.0, so every case below has to lower the level rather than raise
  // it.
  ASSERT_GT(plainPeak, 1.0) << "the demo through Brakkum2 should pass full scale";

  const struct {
    std::vector<std::string> args;
    const char* bits;
    double level;
    const char* summary;
  } cases[] = {
      {{"--normalize"}, "32f", -0.3, "normalized to -0.3 dBFS"},
      {{"--normalize", "-12"}, "32f", -12.0, "normalized to -12.0 dBFS"},
      {{"--normalize=-1.5"}, "24", -1.5, "normalized to -1.5 dBFS"},
      {{"--normalize"}, "16", -0.3, "normalized to -0.3 dBFS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    // Removing the earlier output keeps a failed render from passing on the file the previous case
    // left.
    fs::remove(path("normal.wav"));
    std::vector<std::string> args = {"--bits", c.bits};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = render(args, "normal.wav");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(c.summary), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("clipped"), std::string::npos) << result.err;
    const render_test::Wav normal = render_test::readWav(path("normal.wav"));
    ASSERT_EQ(normal.samples.size(), plain.samples.size());
    // Converts the target from dBFS to linear: -0.3 dBFS is 10^-0.015, about 0.966.
    const double target = std::pow(10.0, c.level / 20.0);
    // PCM rounds to its steps; float keeps the scaled values.
    const std::string bits = c.bits;
    // The tolerance is one quantization step of the chosen PCM depth, so 16-bit and 24-bit output
    // may miss the target by one step.
    const double step = bits == "16" ? 1.0 / 32768 : bits == "24" ? 1.0 / 8388608 : 1e-6;
    EXPECT_NEAR(peakOf(normal), target, step) << "peak";
    if (bits == "32f") {
      // In float output the whole file is scaled by one gain, target / plainPeak, and each sample
      // is checked exactly.
      const auto gain = static_cast<float>(target / plainPeak);
      for (size_t i = 0; i < plain.samples.size(); ++i) {
        ASSERT_EQ(normal.samples[i], plain.samples[i] * gain) << "sample " << i;
      }
    }
    // The temporary file of the first pass is gone: the folder holds the
    // output, the captured streams and the earlier render only.
    size_t files = 0;
    // Every entry is counted whatever its extension, so a leftover temporary file breaks the count
    // even if it is not a .wav.
    for (const auto& entry : fs::directory_iterator(dir)) {
      ++files;
      EXPECT_TRUE(entry.path().extension() == ".wav" || entry.path().extension() == ".txt") << entry.path();
    }
    EXPECT_EQ(files, 4u);
  }
}

TEST_F(RenderLevelTest, NormalizeLeavesARenderBelowTheSilenceLineAlone) {
  // Every voice's volume at a legal value near zero: the render peaks far
  // below -90 dBFS, where --normalize used to raise it by hundreds of dB
  // (infinities, NaN, full-scale noise) and exit 0.
  const struct {
    const char* volume;
    bool raised;  // above the silence line: normalized, the gain capped
  } cases[] = {{"0", false}, {"1e-7", false}, {"1e-5", false}, {"1e-3", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("volume ") + c.volume);
    std::vector<std::string> args = {"--bits", "32f"};
    // Sets the volume parameters of six voices, at indices 13, 27, 41, 55, 69 and 83, a stride of
    // 14.
    for (const int voice : {0, 1, 2, 3, 4, 5}) {
      args.insert(args.end(), {"--set", std::to_string(13 + 14 * voice) + "=" + c.volume});
    }
    ASSERT_EQ(render(args, "plain.wav").exitCode, 0);
    const render_test::Wav plain = render_test::readWav(path("plain.wav"));
    // The normalized render differs from the plain one only in --normalize, so both should produce
    // the same samples before any gain.
    args.push_back("--normalize");
    const RunResult result = render(args, "normal.wav");
    const render_test::Wav normal = render_test::readWav(path("normal.wav"));
    ASSERT_EQ(normal.samples.size(), plain.samples.size());
    // Every sample must be finite in both branches, checked before the result is looked at.
    for (const float sample : normal.samples) ASSERT_TRUE(std::isfinite(sample));
    if (c.raised) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      // A volume of 1e-3 lies above the silence line, so the file is normalized to the default of
      // -0.3 dBFS.
      EXPECT_NEAR(peakOf(normal), std::pow(10.0, -0.3 / 20.0), 1e-6);
      continue;
    }
    // Exit code 3 still comes with a written file, unlike the refusals in the next test, which
    // write nothing.
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("not normalized: the render peaks at"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(", not normalized"), std::string::npos) << result.out;
    // Written at the level the plug-in made, sample for sample.
    EXPECT_EQ(normal.samples, plain.samples);
  }
}

// Each bad option is refused with exit code 2 before any output is opened. The cases cover a level
// above 0, a word instead of a number, a gain above 60, NaN, and the two level options together.
TEST_F(RenderLevelTest, LevelOptionsAreChecked) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--normalize", "1"}, "--normalize takes a peak level from -120 to 0 dBFS (got \"1\")"},
      {{"--normalize=loud"}, "--normalize takes a peak level from -120 to 0 dBFS (got \"loud\")"},
      {{"--gain", "100"}, "--gain must be a number of decibels from -120 to 60"},
      {{"--gain", "nan"}, "--gain must be a number of decibels from -120 to 60"},
      {{"--gain", "-3", "--normalize"}, "--gain and --normalize set the level both; give one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult result = render(c.args, "refused.wav");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(std::string("drumrender: ") + c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("refused.wav")));
  }
}

TEST_F(RenderLevelTest, ClippingIsReportedWithWhatWouldHelp) {
  for (const char* bits : {"16", "24"}) {
    SCOPED_TRACE(bits);
    // The base render peaks above full scale, so 16-bit and 24-bit output both have to clip.
    const RunResult result = render({"--bits", bits}, "loud.wav");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(" samples clipped"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("drumrender: warning: " + path("loud.wav") + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" samples clipped at full scale (the mix peaks at +"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--normalize brings the peak to -0.3 dBFS (or --gain -"), std::string::npos)
        << result.err;
    // The suggested gain does what it says.
    const std::string advice = result.err.substr(result.err.find("(or --gain ") + 11);
    const std::string gain = advice.substr(0, advice.find(')'));
    const RunResult quieter = render({"--bits", bits, "--gain", gain}, "quieter.wav");
    ASSERT_EQ(quieter.exitCode, 0) << quieter.err;
    EXPECT_EQ(quieter.err.find("clipped"), std::string::npos) << gain << ": " << quieter.err;
    const double peak = peakOf(render_test::readWav(path("quieter.wav")));
    // The suggested gain must land between -0.45 and -0.3 dBFS, with 1e-4 of slack for PCM
    // rounding.
    EXPECT_LE(peak, std::pow(10.0, -0.3 / 20.0) + 1e-4);
    EXPECT_GE(peak, std::pow(10.0, -0.45 / 20.0));
  }
  // Float keeps what passes full scale: nothing to report.
  const RunResult floating = render({"--bits", "32f"}, "float.wav");
  ASSERT_EQ(floating.exitCode, 0);
  // With float output nothing clips, so stderr must stay empty.
  EXPECT_EQ(floating.err, "");
  EXPECT_EQ(floating.out.find("clipped"), std::string::npos);
}

TEST_F(RenderLevelTest, SilentRendersNameTheNotesThePluginAnswers) {
  // The three notes 60, 37, 60 show that the warning lists the played notes sorted and without
  // repeats: "37, 60".
  writeNotes("sixty.mid", {60, 37, 60});
  // Note 36 is answered by the default plug-in, so this file sounds and raises no warning.
  writeNotes("mixed.mid", {60, 36});
  // A track with an end and no notes at all.
  SmfBuilder empty(96);
  empty.endOfTrack(96);
  empty.write(path("empty.mid"));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string warning;  // empty: none
  } cases[] = {
      {"Trommex, notes it does not answer",
       {"--plugin", TROMMEX_PATH, "--midi", path("sixty.mid")},
       "is silent (peak -inf dBFS): no note " + path("sixty.mid") +
           " plays starts a voice (it plays 37, 60); the plug-in answers notes 36, 39, 40, 42, 44 to 46"},
      {"TrommexFixed, the same",
       {"--plugin", TROMMEX_FIXED_PATH, "--midi", path("sixty.mid")},
       "the plug-in answers notes 36, 38, 40, 41, 43, 45, 47, 48"},
      {"Brakkum2, the same", {"--midi", path("sixty.mid")}, "the plug-in answers notes 36, 38, 40, 41, 43, 45"},
      {"a file without notes",
       {"--midi", path("empty.mid")},
       "is silent (peak -inf dBFS): " + path("empty.mid") +
           " plays no notes; the plug-in answers notes 36, 38, 40, 41, 43, 45"},
      // Every voice's level at 0: nothing sounds, so no note answers.
      {"Trommex turned down",
       {"--plugin", TROMMEX_FIXED_PATH,
        "--set",    "4=0",
        "--set",    "9=0",
        "--set",    "17=0",
        "--set",    "22=0",
        "--set",    "30=0",
        "--set",    "35=0",
        "--set",    "43=0",
        "--set",    "48=0",
        "--set",    "56=0",
        "--set",    "61=0",
        "--set",    "69=0",
        "--set",    "74=0",
        "--set",    "82=0",
        "--set",    "87=0",
        "--set",    "95=0",
        "--set",    "100=0"},
       "is silent (peak -inf dBFS): no note the demo plays starts a voice (it plays 36, 38, 40, 41, 43, 45, 47, "
       "48); the plug-in answers no note (each of 0 to 127 tried alone at velocity 127)"},
      {"one answered note is enough", {"--midi", path("mixed.mid")}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = render(c.args, "quiet.wav");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(path("quiet.wav")));
    if (c.warning.empty()) {
      // An empty expected warning means stderr must be empty, not merely free of this warning.
      EXPECT_EQ(result.err, "");
    } else {
      // The warning names the output file followed by a space, before the text that the case
      // checks.
      EXPECT_NE(result.err.find("drumrender: warning: " + path("quiet.wav") + " "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
    }
  }
}

TEST_F(RenderLevelTest, APlugInThatCrashesMidRenderLeavesNoFileBehind) {
  // It crashes in its first process call: a render has opened its output by
  // then, which goes; --normalize renders into a nameless temporary file
  // and --kit probes the notes first, so neither has a file to leave.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string removed;  // the message's note of the removed file, if any
  } cases[] = {
      {"render", {"--tail", "0.1", "--out", path("crash.wav")}, " (removed the unfinished " + path("crash.wav") + ")"},
      {"normalized render", {"--tail", "0.1", "--normalize", "--out", path("crash.wav")}, ""},
      {"kit", {"--kit", path("kit")}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--plugin", CRASHING_PLUGIN_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = drumrender(args);
    // A crash ends the run with exit code 1, for a plain render, a normalized render and a kit
    // alike.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("crashed with signal 11 (Segmentation fault) during processReplacing" + c.removed),
              std::string::npos)
        << result.err;
    size_t files = 0;
    // The count is recursive, so a .wav left inside the kit folder counts as well.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) files += entry.path().extension() == ".wav";
    EXPECT_EQ(files, 0u) << "a file left behind";
  }
}

TEST_F(RenderLevelTest, TheProgressBarIsDrawnOnATerminalOnly) {
  // A render of a few seconds: the bar appears after one.
  const std::vector<std::string> args = {"--plugin", BRAKKUM2_PATH, "--rate", "192000", "--block", "16",
                                         "--tail",   "80",          "--bits", "32f",    "--out",   path("long.wav")};
  // runTool's streams are captured rather than a terminal, so this run must draw no bar.
  const RunResult logged = drumrender(args);
  ASSERT_EQ(logged.exitCode, 0) << logged.err;
  EXPECT_EQ(logged.err, "") << "a log gets no bar";
  // The summary gives the length as the rendered time with two decimals.
  EXPECT_NE(logged.out.find(path("long.wav") + ": 88.00 s"), std::string::npos) << logged.out;

  // The same on a pseudo-terminal.
  std::ofstream(path("on_terminal.py")) << "import os, pty, sys\n"
                                           "pid, fd = pty.fork()\n"
                                           "if pid == 0:\n"
                                           "    os.execv(sys.argv[1], sys.argv[1:])\n"
                                           "out = b''\n"
                                           "while True:\n"
                                           "    try:\n"
                                           "        data = os.read(fd, 4096)\n"
                                           "    except OSError:\n"
                                           "        break\n"
                                           "    if not data:\n"
                                           "        break\n"
                                           "    out += data\n"
                                           "_, status = os.waitpid(pid, 0)\n"
                                           "sys.stdout.buffer.write(out)\n"
                                           "sys.exit(os.WEXITSTATUS(status))\n";
  // The Python helper starts drumrender through pty.fork, so both of its output streams go to one
  // pseudo-terminal. It reads until the read fails or returns nothing once the child has closed
  // its side. It then passes on the bytes and the exit status.
  std::vector<std::string> terminal = {path("on_terminal.py"), DRUMRENDER_PATH};
  terminal.insert(terminal.end(), args.begin(), args.end());
  const RunResult drawn = plugin_test::runTool(PYTHON3_PATH, terminal, dir);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.out << drawn.err;
  // A carriage return in front of the bar lets it be redrawn on the same line. Through the pty it
  // shows up in the captured stdout.
  EXPECT_NE(drawn.out.find("\r[####"), std::string::npos) << drawn.out;
  EXPECT_NE(drawn.out.find("] 100%"), std::string::npos) << drawn.out;
}

}  // namespace
