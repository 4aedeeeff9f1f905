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

#ifdef TROMMEX_VST3
// The VST3 bundle and the CLAP file of each instrument render the same WAV
// file, byte for byte, as its VST 2.4 library: the demo pattern and a MIDI
// file, every Brakkum2 program, and parameters set by index and by name.
TEST_F(DrumrenderTest, VstThreeAndClapEditionsRenderWhatTheVstBuildRenders) {
  tempoChangeFile(true).write(path("two.mid"));
  struct EditionCase {
    const char* what;
    const char* vst;
    const char* vst3;
    const char* clap;
    std::vector<std::string> vstArgs;
    std::vector<std::string> editionArgs;  // the same settings as the editions take them
  };
  std::vector<EditionCase> cases = {
      {"Trommex demo", TROMMEX_PATH, TROMMEX_VST3, TROMMEX_CLAP, {}, {}},
      {"Trommex file",
       TROMMEX_PATH,
       TROMMEX_VST3,
       TROMMEX_CLAP,
       {"--midi", path("two.mid")},
       {"--midi", path("two.mid")}},
      {"Trommex settings",
       TROMMEX_PATH,
       TROMMEX_VST3,
       TROMMEX_CLAP,
       {"--set", "13=0.39", "--set", "4=0.5"},
       {"--set", "Voice 1 Note=0.39", "--set", "4=0.5"}},
      {"TrommexFixed demo", TROMMEX_FIXED_PATH, TROMMEX_FIXED_VST3, TROMMEX_FIXED_CLAP, {}, {}},
      {"TrommexFixed file",
       TROMMEX_FIXED_PATH,
       TROMMEX_FIXED_VST3,
       TROMMEX_FIXED_CLAP,
       {"--midi", path("two.mid")},
       {"--midi", path("two.mid")}},
      {"Brakkum2 settings",
       BRAKKUM2_PATH,
       BRAKKUM2_VST3,
       BRAKKUM2_CLAP,
       {"--program", "2", "--set", "14=0.5", "--set", "3=0.2"},
       {"--program", "2", "--set", "14=0.5", "--set", "Voice 1 Tone Decay=0.2"}},
  };
  for (const char* program : {"0", "1", "2", "3"}) {
    cases.push_back({"Brakkum2 program",
                     BRAKKUM2_PATH,
                     BRAKKUM2_VST3,
                     BRAKKUM2_CLAP,
                     {"--program", program},
                     {"--program", program}});
  }
  for (const EditionCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + (c.vstArgs.empty() ? "" : c.vstArgs.back()));
    const auto fileOf = [&](const char* plugin, std::vector<std::string> args, const std::string& name) {
      args.insert(args.begin(), {"--plugin", plugin, "--bits", "32f", "--tail", "0.5", "--block", "333"});
      const Wav wav = render(args, name);
      std::ifstream file(path(name), std::ios::binary);
      return std::make_pair(peak(wav), std::string(std::istreambuf_iterator<char>(file), {}));
    };
    const auto vst = fileOf(c.vst, c.vstArgs, "vst.wav");
    ASSERT_GT(vst.first, 0.01f) << "the VST 2.4 render sounds";
    EXPECT_TRUE(fileOf(c.vst3, c.editionArgs, "vst3.wav").second == vst.second) << "VST3";
    EXPECT_TRUE(fileOf(c.clap, c.editionArgs, "clap.wav").second == vst.second) << "CLAP";
  }
}
#endif

#ifdef TROMMEX_VST3
// --- The kit setup and the stems ------------------------------------------------

// An instrument's edition and the notes its voices answer by default.
struct KitPlugin {
  const char* what;
  std::string plugin;
  std::vector<int> notes;  // per voice
  bool reverb;             // a reverb return of its own
};

const std::vector<int> kTrommexVoiceNotes = {36, 39, 42, 46, 40, 45, 44, 42};
const std::vector<int> kTrommexFixedVoiceNotes = {36, 38, 40, 41, 43, 45, 47, 48};
const std::vector<int> kBrakkum2VoiceNotes = {36, 38, 40, 41, 43, 45};

// At 120 beats a minute and 480 ticks a quarter, 96 ticks are 0.1 s: 4410
// frames at 44.1 kHz.
constexpr int64_t kTenthFrames = 4410;

// A format 1 file: the tempo in its own track, then a track per voice
// playing the voice's note at 0.1 s x (voice + 1) and again a second later.
SmfBuilder voiceTracks(const std::vector<int>& notes) {
  SmfBuilder smf(kTicksPerQuarter);
  smf.tempo(0, 500000);
  for (size_t v = 0; v < notes.size(); ++v) {
    const auto tick = static_cast<uint32_t>(96 * (v + 1));
    for (const uint32_t at : {tick, tick + 960}) {
      smf.message(at, 0x99, static_cast<uint8_t>(notes[v]), static_cast<uint8_t>(70 + 5 * v), v + 1);
      smf.message(at + 48, 0x89, static_cast<uint8_t>(notes[v]), 0, v + 1);
    }
  }
  return smf;
}

// The frame a voice first sounds at in voiceTracks: its own note's, or that
// of an earlier voice on the same note.
int64_t onsetOf(const std::vector<int>& notes, size_t voice) {
  const auto first = std::find(notes.begin(), notes.end(), notes[voice]) - notes.begin();
  return (first + 1) * kTenthFrames;
}

int64_t firstSoundOf(const Wav& wav) {
  for (int64_t frame = 0; frame < wav.frames(); ++frame)
    if (wav.at(frame, 0) != 0.0f || wav.at(frame, 1) != 0.0f) return frame;
  return -1;
}

bool silentFrom(const Wav& wav, int64_t from, int64_t to) {
  for (int64_t frame = from; frame < std::min(to, wav.frames()); ++frame)
    if (wav.at(frame, 0) != 0.0f || wav.at(frame, 1) != 0.0f) return false;
  return true;
}

std::string fileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The largest difference between the sum of `parts` and `whole`, and the
// whole's peak.
std::pair<double, double> sumAgainst(const std::vector<Wav>& parts, const Wav& whole) {
  double worst = 0.0, level = 0.0;
  for (size_t i = 0; i < whole.samples.size(); ++i) {
    double sum = 0.0;
    for (const Wav& part : parts) sum += part.samples[i];
    worst = std::max(worst, std::fabs(sum - whole.samples[i]));
    level = std::max(level, std::fabs(static_cast<double>(whole.samples[i])));
  }
  return {worst, level};
}

class StemsTest : public DrumrenderTest {
 protected:
  // drumrender --stems DIR expecting success; the files it wrote by name.
  std::vector<std::string> stems(std::vector<std::string> args, const fs::path& folder) {
    args.insert(args.end(), {"--stems", folder.string()});
    const RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find((folder / "mix.wav").string() + ": "), std::string::npos) << result.out;
    std::vector<std::string> names;
    if (fs::is_directory(folder))
      for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<KitPlugin> plugins() const {
    std::vector<KitPlugin> list = {
        {"Trommex CLAP", TROMMEX_CLAP, kTrommexVoiceNotes, false},
        {"TrommexFixed VST3", TROMMEX_FIXED_VST3, kTrommexFixedVoiceNotes, false},
        {"Brakkum2 CLAP", BRAKKUM2_CLAP, kBrakkum2VoiceNotes, true},
    };
#ifdef BRAKKUM2_LV2
    // The LV2 bundles give their Multi plug-ins for the stems.
    list.push_back({"Trommex LV2", TROMMEX_LV2, kTrommexVoiceNotes, false});
    list.push_back({"TrommexFixed LV2", TROMMEX_FIXED_LV2, kTrommexFixedVoiceNotes, false});
    list.push_back({"Brakkum2 LV2", BRAKKUM2_LV2, kBrakkum2VoiceNotes, true});
#endif
    return list;
  }
};

TEST_F(StemsTest, AFilePerVoiceThatAddUpToTheMix) {
  for (const KitPlugin& p : plugins()) {
    SCOPED_TRACE(p.what);
    voiceTracks(p.notes).write(path("voices.mid"));
    const std::vector<std::string> common = {"--plugin", p.plugin, "--midi", path("voices.mid"), "--bits",
                                             "32f",      "--tail", "0.5",    "--block",          "300"};
    const Wav plain = render(common, "plain.wav");
    const fs::path folder = dir / "stems";
    fs::remove_all(folder);
    std::vector<std::string> expected = {".drumrender-stems-files", "mix.wav"};
    if (p.reverb) expected.push_back("reverb.wav");
    for (size_t v = 0; v < p.notes.size(); ++v) expected.push_back("voice" + std::to_string(v + 1) + ".wav");
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(stems(common, folder), expected);

    // The mix is the render without --stems, byte for byte.
    EXPECT_TRUE(fileBytes(folder / "mix.wav") == fileBytes(path("plain.wav")));
    std::vector<Wav> parts;
    for (size_t v = 0; v < p.notes.size(); ++v) {
      parts.push_back(readWav((folder / ("voice" + std::to_string(v + 1) + ".wav")).string()));
      ASSERT_EQ(parts.back().samples.size(), plain.samples.size());
      // Each voice's file holds that voice: silent up to its first note,
      // sounding from that frame on.
      EXPECT_EQ(firstSoundOf(parts.back()), onsetOf(p.notes, v)) << "voice " << v + 1;
    }
    if (p.reverb) {
      parts.push_back(readWav((folder / "reverb.wav").string()));
      EXPECT_GT(firstSoundOf(parts.back()), 0) << "the reverb return";
    }
    // The same samples added in another order: within float rounding, a
    // millionth of the mix's peak (a few steps of a float's 24 bits).
    const auto [worst, level] = sumAgainst(parts, plain);
    EXPECT_GT(level, 0.1);
    EXPECT_LE(worst, level * 1e-6);
  }
}

TEST_F(StemsTest, OptionsOutOfRangeOrWithoutAKitSetupAreRefused) {
  struct RefusalCase {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::string folder = path("stems");
  const RefusalCase cases[] = {
      {{"--choke", "1=5"}, 2, "--choke needs VOICE=GROUP with GROUP from 0 (none) to 4 (got \"1=5\")"},
      {{"--choke", "0=1"}, 2, "--choke needs VOICE=GROUP with VOICE from 1 to 8"},
      {{"--choke", "9=1"}, 2, "--choke needs VOICE=GROUP with VOICE from 1 to 8"},
      {{"--choke", "1"}, 2, "--choke needs VOICE=GROUP"},
      {{"--note", "2=128"}, 2, "--note needs VOICE=NOTE with NOTE from 0 to 127"},
      {{"--note", "2=-1"}, 2, "--note needs VOICE=NOTE with NOTE from 0 to 127"},
      {{"--note", "2=+60"}, 2, "--note needs VOICE=NOTE with NOTE from 0 to 127"},
      {{"--output", "1=side"}, 2, "--output needs VOICE=main|own with main or own"},
      {{"--channel", "17"}, 2, "--channel must be a MIDI channel from 1 to 16, or 0 for every channel"},
      {{"--channel", "ten"}, 2, "--channel must be a MIDI channel"},
      {{"--stems", folder, "--kit", path("kit")}, 2, "--stems and --kit write a folder each"},
      {{"--stems", folder, "--out", path("x.wav")}, 2, "--out has no meaning with --stems"},
      // Known only once the plug-in is: its voices, its notes, its format.
      {{"--choke", "8=1", "--plugin", BRAKKUM2_CLAP}, 1, "--choke 8=1: Brakkum2 has 6 voices"},
      {{"--output", "7=own", "--plugin", BRAKKUM2_VST3}, 1, "--output 7=own: Brakkum2 has 6 voices"},
      {{"--note", "1=60", "--plugin", TROMMEX_CLAP}, 1, "--note: Trommex's voices answer the notes their Note"},
      {{"--channel", "3", "--plugin", TROMMEX_FIXED_PATH}, 1, "keeps none (VST 2.4)"},
      {{"--stems", folder, "--plugin", BRAKKUM2_PATH}, 1, "--stems: " BRAKKUM2_PATH " has one stereo output"},
  };
  for (const RefusalCase& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--plugin") == args.end())
      args.insert(args.end(), {"--plugin", TROMMEX_FIXED_CLAP});
    if (std::find(args.begin(), args.end(), "--stems") == args.end() &&
        std::find(args.begin(), args.end(), "--out") == args.end())
      args.insert(args.end(), {"--out", path("out.wav")});
    const RunResult result = run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.message << ": " << result.err;
    EXPECT_EQ(result.err.rfind("drumrender: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("out.wav"))) << c.message;
    EXPECT_FALSE(fs::exists(folder)) << c.message;
  }
}

TEST_F(StemsTest, NotesAndChannelAreHeardAsSet) {
  const auto oneNote = [&](const std::string& name, uint8_t status, int note) {
    SmfBuilder smf(kTicksPerQuarter);
    smf.tempo(0, 500000);
    smf.message(96, status, static_cast<uint8_t>(note), 100);
    smf.message(144, static_cast<uint8_t>(0x80 | (status & 0x0F)), static_cast<uint8_t>(note), 0);
    smf.endOfTrack(960);
    smf.write(path(name));
    return path(name);
  };
  const std::vector<std::string> common = {"--bits", "32f", "--tail", "0.5"};
  const auto with = [&](std::vector<std::string> args, const std::string& name) {
    args.insert(args.end(), common.begin(), common.end());
    render(args, name);
    return fileBytes(path(name));
  };
  // Voice 1 moved to note 60 plays there as it did on 36, and 36 is quiet.
  const std::string at36 = with({"--plugin", TROMMEX_FIXED_CLAP, "--midi", oneNote("36.mid", 0x99, 36)}, "36.wav");
  const std::string moved =
      with({"--plugin", TROMMEX_FIXED_CLAP, "--midi", oneNote("60.mid", 0x99, 60), "--note", "1=60"}, "moved.wav");
  EXPECT_TRUE(moved == at36);
  EXPECT_GT(peak(readWav(path("36.wav"))), 0.01f);
  const Wav left = render(
      {"--plugin", TROMMEX_FIXED_CLAP, "--midi", path("36.mid"), "--note", "1=60", "--bits", "32f", "--tail", "0.5"},
      "left.wav");
  EXPECT_EQ(peak(left), 0.0f) << "note 36 no longer starts voice 1";

  // A channel set: its notes as on every channel, the others not at all.
  const std::string third = oneNote("ch3.mid", 0x92, 38);
  const std::string omni = with({"--plugin", BRAKKUM2_VST3, "--midi", third}, "omni.wav");
  EXPECT_TRUE(with({"--plugin", BRAKKUM2_VST3, "--midi", third, "--channel", "3"}, "ch3.wav") == omni);
  EXPECT_EQ(peak(render({"--plugin", BRAKKUM2_VST3, "--midi", third, "--channel", "4", "--bits", "32f"}, "ch4.wav")),
            0.0f);

  // A state saved with a setup plays it again when loaded.
  const std::string saved = with({"--plugin", TROMMEX_FIXED_CLAP, "--midi", path("60.mid"), "--note", "1=60",
                                  "--channel", "10", "--save-chunk", path("moved.state")},
                                 "saved.wav");
  EXPECT_TRUE(saved == at36);
  EXPECT_TRUE(with({"--plugin", TROMMEX_FIXED_VST3, "--midi", path("60.mid"), "--chunk", path("moved.state")},
                   "loaded.wav") == at36);
  // The VST 2.4 build takes the chunk and leaves the setup, and says so.
  const RunResult chunkOnly = run({"--plugin", TROMMEX_FIXED_PATH, "--midi", path("36.mid"), "--chunk",
                                   path("moved.state"), "--bits", "32f", "--tail", "0.5", "--out", path("vst.wav")});
  EXPECT_EQ(chunkOnly.exitCode, 0) << chunkOnly.err;
  EXPECT_NE(chunkOnly.err.find("moved.state: the chunk is loaded, the kit setup after it left behind"),
            std::string::npos)
      << chunkOnly.err;
  EXPECT_TRUE(fileBytes(path("vst.wav")) == at36);
}

#if defined(CHUNK2LV2) && defined(TROMMEX_FIXED_LV2)
TEST_F(StemsTest, Chunk2lv2CarriesAStatesKitSetupIntoTheLv2Preset) {
  // Voice 1 on note 60, heard on channel 10 only, voices 2 and 3 in group 1.
  SmfBuilder smf(kTicksPerQuarter);
  smf.tempo(0, 500000);
  smf.message(96, 0x99, 60, 100);
  smf.message(192, 0x99, 38, 100);
  smf.message(288, 0x99, 40, 100);
  smf.message(384, 0x90, 38, 100);  // channel 1: not heard
  smf.endOfTrack(960);
  smf.write(path("kit.mid"));
  const std::vector<std::string> common = {"--midi", path("kit.mid"), "--bits", "32f", "--tail", "0.5"};
  std::vector<std::string> clap = {"--plugin",     TROMMEX_FIXED_CLAP, "--note", "1=60",    "--channel",
                                   "10",           "--choke",          "2=1",    "--choke", "3=1",
                                   "--save-chunk", path("kit.state")};
  clap.insert(clap.end(), common.begin(), common.end());
  const Wav expected = render(clap, "clap.wav");
  ASSERT_GT(peak(expected), 0.01f);

  const RunResult converted = plugin_test::runTool(
      CHUNK2LV2, {"--uri-base", "urn:test:", "--name", "Kit", path("kit.state"), path("presets/kit.lv2")}, dir);
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  const std::string preset = plugin_test::readTextFile(dir / "presets" / "kit.lv2" / "kit.ttl");
  for (const char* port : {"midi_channel", "v1_midi_note", "v2_choke", "v3_choke", "v8_midi_note"})
    EXPECT_NE(preset.find(std::string("lv2:symbol \"") + port + "\""), std::string::npos) << port;

  std::vector<std::string> lv2 = {"LV2_PATH=" + path("presets"),
                                  DRUMRENDER_PATH,
                                  "--plugin",
                                  TROMMEX_FIXED_LV2,
                                  "--preset",
                                  "urn:test:kit",
                                  "--out",
                                  path("lv2.wav")};
  lv2.insert(lv2.end(), common.begin(), common.end());
  const RunResult played = plugin_test::runTool("/usr/bin/env", lv2, dir);
  ASSERT_EQ(played.exitCode, 0) << played.err;
  EXPECT_TRUE(fileBytes(path("lv2.wav")) == fileBytes(path("clap.wav")));
}
#endif

TEST_F(StemsTest, AChokeGroupStopsItsOtherVoices) {
  // Voice 2 at 0.1 s, voice 1 at 0.3 s: in one group, voice 1's note fades
  // voice 2 out within the choke's few milliseconds; apart, it rings on.
  SmfBuilder smf(kTicksPerQuarter);
  smf.tempo(0, 500000);
  smf.message(96, 0x99, 38, 110);
  smf.message(288, 0x99, 36, 110);
  smf.endOfTrack(960);
  smf.write(path("choke.mid"));
  const std::vector<std::string> common = {"--plugin", BRAKKUM2_CLAP, "--midi", path("choke.mid"), "--bits", "32f"};
  std::vector<std::string> grouped = common;
  grouped.insert(grouped.end(), {"--choke", "1=2", "--choke", "2=2"});
  stems(common, dir / "free");
  stems(grouped, dir / "grouped");
  const Wav free = readWav((dir / "free" / "voice2.wav").string());
  const Wav choked = readWav((dir / "grouped" / "voice2.wav").string());
  const int64_t chokeAt = 3 * kTenthFrames;
  const int64_t fadeEnd = chokeAt + 441;  // 10 ms: the fade is shorter
  ASSERT_EQ(free.samples.size(), choked.samples.size());
  for (int64_t frame = 0; frame < chokeAt; ++frame) ASSERT_EQ(free.at(frame, 0), choked.at(frame, 0)) << frame;
  EXPECT_FALSE(silentFrom(free, fadeEnd, fadeEnd + kTenthFrames)) << "voice 2 rings on by itself";
  EXPECT_TRUE(silentFrom(choked, fadeEnd, choked.frames())) << "voice 2 stopped by voice 1";
  // Voice 1 plays as ever, at least while voice 2 fades (the two share
  // out the noise otherwise once voice 2 is gone).
  const Wav first = readWav((dir / "free" / "voice1.wav").string());
  const Wav again = readWav((dir / "grouped" / "voice1.wav").string());
  EXPECT_TRUE(silentFrom(first, 0, chokeAt));
  EXPECT_FALSE(silentFrom(first, chokeAt, chokeAt + 64));
  for (int64_t frame = 0; frame < chokeAt + 200; ++frame) ASSERT_EQ(first.at(frame, 0), again.at(frame, 0)) << frame;
}

TEST_F(StemsTest, NormalizeGivesEveryStemTheMixsGain) {
  // The mix's peak brought to -3 dBFS, every stem scaled alike: they still
  // add up to it.
  voiceTracks(kBrakkum2VoiceNotes).write(path("voices.mid"));
  const fs::path folder = dir / "stems";
  stems({"--plugin", BRAKKUM2_VST3, "--midi", path("voices.mid"), "--bits", "32f", "--normalize", "-3"}, folder);
  const Wav mix = readWav((folder / "mix.wav").string());
  EXPECT_NEAR(peak(mix), std::pow(10.0, -3.0 / 20.0), 1e-6);
  std::vector<Wav> parts = {readWav((folder / "reverb.wav").string())};
  for (size_t v = 1; v <= kBrakkum2VoiceNotes.size(); ++v)
    parts.push_back(readWav((folder / ("voice" + std::to_string(v) + ".wav")).string()));
  const auto [worst, level] = sumAgainst(parts, mix);
  EXPECT_LE(worst, level * 1e-6);
}

TEST_F(StemsTest, AVoiceOnItsOwnOutputLeavesTheRender) {
  // Without --stems the file is the main pair: the mix less the voice set
  // apart, which is that voice's stem.
  voiceTracks(kTrommexFixedVoiceNotes).write(path("voices.mid"));
  const std::vector<std::string> common = {"--plugin", TROMMEX_FIXED_VST3, "--midi", path("voices.mid"), "--bits",
                                           "32f",      "--tail",           "0.5"};
  std::vector<std::string> apart = common;
  apart.insert(apart.end(), {"--output", "3=own"});
  const Wav without = render(apart, "without.wav");
  stems(common, dir / "stems");
  const Wav mix = readWav((dir / "stems" / "mix.wav").string());
  const Wav third = readWav((dir / "stems" / "voice3.wav").string());
  const auto [worst, level] = sumAgainst({without, third}, mix);
  EXPECT_LE(worst, level * 1e-6);
  EXPECT_GT(peak(third), 0.01f);
  // Voice 3 alone, set apart: nothing is left.
  SmfBuilder smf(kTicksPerQuarter);
  smf.tempo(0, 500000);
  smf.message(96, 0x99, 40, 100);
  smf.endOfTrack(960);
  smf.write(path("third.mid"));
  const std::vector<std::string> alone = {"--plugin", TROMMEX_FIXED_VST3, "--midi", path("third.mid"), "--output",
                                          "3=own",    "--bits",           "32f"};
  const RunResult result = run(alone);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("voices set to their own outputs play apart from the main pair"), std::string::npos)
      << result.err;
}
#endif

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
