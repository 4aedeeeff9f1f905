// drumrender --kit end to end: every note the plug-in answers and every
// velocity layer becomes one sample equal, bit for bit, to the same note
// rendered alone by drumrender, ending where the sound has fallen below
// -90 dBFS for good; the SFZ file parses and points at every sample; the
// Hydrogen drumkit passes Hydrogen's schema and h2cli's check, installs,
// and plays a song whose notes land where the song puts them.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "SmfBuilder.h"

namespace {

namespace fs = std::filesystem;
using plugin_test::RunResult;
using render_test::Wav;

constexpr float kAudible = 3.16227766e-5f;  // -90 dBFS
constexpr int kRate = 44100;
const std::vector<int> kLayers = {32, 64, 96, 127};
// The notes each plug-in answers with its defaults.
const std::vector<int> kTrommexNotes = {36, 39, 40, 42, 44, 45, 46};
const std::vector<int> kTrommexFixedNotes = {36, 38, 40, 41, 43, 45, 47, 48};
const std::vector<int> kBrakkum2Notes = {36, 38, 40, 41, 43, 45};

std::string sampleName(int note, int velocity) {
  char name[32];
  std::snprintf(name, sizeof(name), "n%03d-v%03d.wav", note, velocity);
  return name;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

float frameLevel(const Wav& wav, int64_t frame) {
  return std::max(std::fabs(wav.at(frame, 0)), std::fabs(wav.at(frame, 1)));
}

// One region of an SFZ file: its opcodes, those of <global> included.
using Opcodes = std::map<std::string, std::string>;

// A small SFZ reader: '//' comments, <header>s, opcode=value pairs (a
// value runs to the next opcode, header or line end, so that a sample path
// may hold spaces). Fails the test on anything else.
std::vector<Opcodes> parseSfz(const std::string& text) {
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Where an opcode name followed by '=' starts at `at`, its length, else 0.
  const auto opcodeAt = [&](const std::string& line, size_t at) {
    size_t end = at;
    while (end < line.size() && isNameChar(line[end])) ++end;
    return end > at && end < line.size() && line[end] == '=' ? end - at : 0;
  };
  std::vector<Opcodes> regions;
  Opcodes global;
  Opcodes* current = nullptr;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (const size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
    size_t at = 0;
    while (at < line.size()) {
      if (std::isspace(static_cast<unsigned char>(line[at]))) {
        ++at;
        continue;
      }
      if (line[at] == '<') {
        const size_t end = line.find('>', at);
        EXPECT_NE(end, std::string::npos) << line;
        if (end == std::string::npos) return regions;
        const std::string header = line.substr(at + 1, end - at - 1);
        EXPECT_TRUE(header == "global" || header == "region" || header == "group" || header == "control") << header;
        if (header == "region") {
          regions.push_back(global);
          current = &regions.back();
        } else {
          current = header == "global" ? &global : nullptr;
        }
        at = end + 1;
        continue;
      }
      const size_t nameLength = opcodeAt(line, at);
      EXPECT_GT(nameLength, 0u) << "not an opcode: " << line.substr(at);
      if (nameLength == 0) return regions;
      const std::string name = line.substr(at, nameLength);
      // The value ends where whitespace is followed by the next opcode or header.
      size_t end = at + nameLength + 1;
      while (end < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[end]))) {
          size_t next = end;
          while (next < line.size() && std::isspace(static_cast<unsigned char>(line[next]))) ++next;
          if (next == line.size() || line[next] == '<' || opcodeAt(line, next) > 0) break;
        }
        ++end;
      }
      EXPECT_NE(current, nullptr) << "opcode outside a header: " << line.substr(at);
      if (current) (*current)[name] = line.substr(at + nameLength + 1, end - at - nameLength - 1);
      at = end;
    }
  }
  return regions;
}

// Texts of every <tag> element inside text, in order (no element nests
// inside one of its own name here).
std::vector<std::string> elements(const std::string& text, const std::string& tag) {
  std::vector<std::string> found;
  const std::string open = "<" + tag + ">";
  const std::string close = "</" + tag + ">";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    const size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    found.push_back(text.substr(at + open.size(), end - at - open.size()));
    at = end + close.size();
  }
  return found;
}

struct ArchiveEntry {
  std::string path;
  bool directory = false;
  int64_t uid = -1, gid = -1, mtime = -1;
  std::vector<uint8_t> data;
};

std::vector<ArchiveEntry> readArchive(const fs::path& path) {
  std::vector<ArchiveEntry> entries;
  archive* in = archive_read_new();
  archive_read_support_filter_gzip(in);
  archive_read_support_format_tar(in);
  EXPECT_EQ(archive_read_open_filename(in, path.c_str(), 1 << 16), ARCHIVE_OK) << path;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
    ArchiveEntry e;
    e.path = archive_entry_pathname(entry);
    e.directory = archive_entry_filetype(entry) == AE_IFDIR;
    e.uid = archive_entry_uid(entry);
    e.gid = archive_entry_gid(entry);
    e.mtime = archive_entry_mtime(entry);
    e.data.resize(static_cast<size_t>(archive_entry_size(entry)));
    if (!e.data.empty()) {
      EXPECT_EQ(archive_read_data(in, e.data.data(), e.data.size()), static_cast<la_ssize_t>(e.data.size()));
    }
    entries.push_back(std::move(e));
  }
  archive_read_free(in);
  return entries;
}

class KitExportTest : public render_test::ScratchTest {
 protected:
  fs::path kitFolder() const { return dir / "kit"; }

  RunResult exportKit(const std::string& plugin, std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", plugin, "--kit", kitFolder().string()});
    return drumrender(args);
  }

  // The note rendered alone by drumrender from a MIDI file, as a user
  // would: a note-on at the start, its note-off a sixteenth later, with a
  // tail longer than any sample.
  Wav alone(const std::string& plugin, const std::vector<std::string>& state, int note, int velocity,
            const std::string& bits) {
    SmfBuilder smf(96);
    smf.message(0, 0x99, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
    smf.message(24, 0x89, static_cast<uint8_t>(note), 0);
    smf.endOfTrack(24);
    smf.write(path("note.mid"));
    std::vector<std::string> args = {"--plugin", plugin,   "--midi", path("note.mid"), "--bits",
                                     bits,       "--tail", "11",     "--out",          path("alone.wav")};
    args.insert(args.end(), state.begin(), state.end());
    const RunResult result = drumrender(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return render_test::readWav(path("alone.wav"));
  }

  // Every (note, layer) of the kit against the note rendered alone: the
  // sample is the 24-bit render's start bit for bit, up to the last frame
  // at or above -90 dBFS before the first 50 ms below it (found in the
  // float render), and is there exactly when that frame exists; what the
  // render holds after it stays within 6 dB of -90 dBFS (a reverb echo
  // after the quiet may rise just above it).
  void expectSamplesMatchSingleRenders(const std::string& plugin, const std::vector<std::string>& state,
                                       const std::string& kit, const std::vector<int>& notes) {
    constexpr int64_t kQuietFrames = 2205;  // 50 ms
    size_t samples = 0;
    for (const int note : notes) {
      for (const int velocity : kLayers) {
        SCOPED_TRACE(kit + ": note " + std::to_string(note) + " at " + std::to_string(velocity));
        const fs::path file = kitFolder() / kit / sampleName(note, velocity);
        const Wav level = alone(plugin, state, note, velocity, "32f");
        ASSERT_GT(level.frames(), int64_t{11} * kRate);
        int64_t lastAudible = -1;
        for (int64_t frame = 0; frame < level.frames() && frame - (lastAudible + 1) < kQuietFrames; ++frame) {
          if (frameLevel(level, frame) >= kAudible) lastAudible = frame;
        }
        float after = 0.0f;
        for (int64_t frame = lastAudible + 1; frame < level.frames(); ++frame) {
          after = std::max(after, frameLevel(level, frame));
        }
        EXPECT_LT(after, 2 * kAudible) << "a cut tail";
        if (lastAudible < 0) {
          EXPECT_FALSE(fs::exists(file)) << "a sample of a note that is not heard";
          continue;
        }
        ASSERT_TRUE(fs::exists(file));
        ++samples;
        const Wav sample = render_test::readWav(file.string());
        EXPECT_EQ(sample.rate, kRate);
        EXPECT_EQ(sample.channels, 2);
        EXPECT_EQ(sample.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        ASSERT_EQ(sample.frames(), lastAudible + 1);
        const Wav exact = alone(plugin, state, note, velocity, "24");
        for (int64_t frame = 0; frame < sample.frames(); ++frame) {
          ASSERT_EQ(sample.at(frame, 0), exact.at(frame, 0)) << "frame " << frame;
          ASSERT_EQ(sample.at(frame, 1), exact.at(frame, 1)) << "frame " << frame;
        }
        EXPECT_LT(sample.frames(), int64_t{10} * kRate) << "cut at the longest length";
      }
    }
    // Nothing else in the folder.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(kitFolder() / kit)) ++files;
    EXPECT_EQ(files, samples);
  }

  // The SFZ file: one region per sample with key, lovel, hivel and an
  // existing sample; the layers of a note cover its velocities in order.
  void expectSfz(const std::string& kit, const std::vector<int>& notes) {
    const std::string text = plugin_test::readTextFile(kitFolder() / (kit + ".sfz"));
    const std::vector<Opcodes> regions = parseSfz(text);
    std::map<int, std::vector<std::pair<int, int>>> ranges;
    std::set<std::string> samples;
    for (const Opcodes& region : regions) {
      for (const auto& [name, value] : region) {
        EXPECT_TRUE(name == "key" || name == "lovel" || name == "hivel" || name == "sample" || name == "loop_mode" ||
                    name == "amp_veltrack")
            << name;
      }
      EXPECT_EQ(region.at("loop_mode"), "one_shot");
      EXPECT_EQ(region.count("pan"), 0u);
      const int key = std::stoi(region.at("key"));
      const int low = std::stoi(region.at("lovel"));
      const int high = std::stoi(region.at("hivel"));
      const std::string sample = region.at("sample");
      EXPECT_TRUE(fs::is_regular_file(kitFolder() / sample)) << sample;
      // The sample's name says its note and velocity, inside the range.
      const std::string expectedPrefix = kit + "/n" + (key < 100 ? "0" : "") + std::to_string(key) + "-v";
      EXPECT_EQ(sample.rfind(expectedPrefix, 0), 0u) << sample;
      const int velocity = std::stoi(sample.substr(expectedPrefix.size(), 3));
      EXPECT_TRUE(low <= velocity && velocity <= high) << sample;
      EXPECT_TRUE(samples.insert(sample).second) << "twice: " << sample;
      ranges[key].push_back({low, high});
    }
    std::vector<int> keys;
    for (const auto& [key, list] : ranges) {
      keys.push_back(key);
      // In order, without overlaps, up to 127.
      for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].first, list[i - 1].second + 1) << key;
      EXPECT_EQ(list.back().second, 127) << key;
    }
    EXPECT_EQ(keys, notes);
    size_t wavs = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(kitFolder() / kit)) ++wavs;
    EXPECT_EQ(samples.size(), wavs);
  }
};

TEST_F(KitExportTest, TrommexKitsHoldEveryAnsweredNoteAndLayer) {
  const struct {
    const char* plugin;
    const char* kit;
    std::vector<std::string> state;
    std::vector<int> notes;
  } cases[] = {
      // The current state after --set: voice 1's pitch changed.
      {TROMMEX_PATH, "Trommex-Default", {"--set", "0=0.7"}, kTrommexNotes},
      {TROMMEX_FIXED_PATH, "TrommexFixed-Default", {}, kTrommexFixedNotes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kit);
    fs::remove_all(kitFolder());
    std::vector<std::string> args = c.state;
    const RunResult result = exportKit(c.plugin, args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(std::string(c.kit) + ": " + std::to_string(c.notes.size() * 4) + " samples"),
              std::string::npos)
        << result.out;
    // Note 42 starts Trommex's voices 3 and 8: one sample of both.
    expectSamplesMatchSingleRenders(c.plugin, c.state, c.kit, c.notes);
    expectSfz(c.kit, c.notes);
    const std::string readme = plugin_test::readTextFile(kitFolder() / "README.txt");
    EXPECT_NE(readme.find(c.plugin), std::string::npos) << readme;
    EXPECT_NE(readme.find("BRAKKUM by Grumvald Global Entertainment (unique ID 0x0053696E)"), std::string::npos);
    for (const std::string& setting : c.state) {
      if (setting != "--set") {
        EXPECT_NE(readme.find("--set " + setting), std::string::npos) << readme;
      }
    }
  }
}

TEST_F(KitExportTest, Brakkum2GivesAKitPerProgram) {
  const RunResult result = exportKit(BRAKKUM2_PATH, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const char* programs[] = {"Soft", "Deep", "Goa", "DEFAULT"};
  for (int program = 0; program < 4; ++program) {
    const std::string kit = std::string("Brakkum2-") + programs[program];
    SCOPED_TRACE(kit);
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / (kit + ".sfz")));
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / "hydrogen" / kit / "drumkit.xml"));
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / (kit + ".h2drumkit")));
    expectSamplesMatchSingleRenders(BRAKKUM2_PATH, {"--program", std::to_string(program)}, kit, kBrakkum2Notes);
  }
  const std::string readme = plugin_test::readTextFile(kitFolder() / "README.txt");
  EXPECT_NE(readme.find("Brakkum2-Goa: program 2 \"Goa\""), std::string::npos) << readme;

  // --program keeps to one program.
  fs::remove_all(kitFolder());
  const RunResult one = exportKit(BRAKKUM2_PATH, {"--program", "1"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(kitFolder())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Brakkum2-Deep", "Brakkum2-Deep.sfz", "Brakkum2-Deep.h2drumkit", "hydrogen",
                                          "README.txt", ".drumrender-kit-files"}));
  expectSfz("Brakkum2-Deep", kBrakkum2Notes);
}

TEST_F(KitExportTest, ProgramNamesBecomeSafeKitNames) {
  // A bank whose program names no file system would take as they are, two
  // of them equal but for case.
  ASSERT_EQ(drumrender({"--plugin", BRAKKUM2_PATH, "--save-chunk", path("bank.chunk"), "--rate", "8000", "--out",
                        path("x.wav")})
                .exitCode,
            0);
  std::vector<uint8_t> bank = readBytes(path("bank.chunk"));
  ASSERT_EQ(bank.size(), 1440u);
  const char* names[] = {"Kick/Snare: 2?", "CON", "Deep", "deep"};
  for (size_t p = 0; p < 4; ++p) {
    std::fill(bank.begin() + static_cast<std::ptrdiff_t>(p * 360),
              bank.begin() + static_cast<std::ptrdiff_t>(p * 360 + 24), 0);
    std::copy(names[p], names[p] + std::strlen(names[p]), bank.begin() + static_cast<std::ptrdiff_t>(p * 360));
  }
  render_test::writeBytes(path("names.chunk"), bank);
  const RunResult result = exportKit(BRAKKUM2_PATH, {"--chunk", path("names.chunk"), "--layers", "127"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* kit : {"Brakkum2-Kick_Snare_-2_", "Brakkum2-CON", "Brakkum2-Deep", "Brakkum2-deep-2"}) {
    SCOPED_TRACE(kit);
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / (std::string(kit) + ".sfz")));
    EXPECT_TRUE(fs::is_directory(kitFolder() / "hydrogen" / kit));
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / kit / "n036-v127.wav"));
  }
}

// Every file under root with its bytes.
std::map<std::string, std::vector<uint8_t>> folderContents(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[fs::relative(entry.path(), root).generic_string()] =
        entry.is_regular_file() ? readBytes(entry.path()) : std::vector<uint8_t>{};
  return files;
}

TEST_F(KitExportTest, FoldersOfOthersAreNeverWrittenInto) {
  // What a user has: an installed Hydrogen kit whose sample names look like
  // ours, a folder of their own samples, a file; and our own export.
  const fs::path installed = dir / "installed";
  fs::create_directories(installed);
  std::ofstream(installed / "drumkit.xml") << "<drumkit_info/>";
  std::ofstream(installed / "n036-v127.wav") << "RIFF mine";
  const fs::path samples = dir / "samples";
  fs::create_directories(samples / "TrommexFixed-Default");
  std::ofstream(samples / "TrommexFixed-Default" / "kick.wav") << "RIFF mine";
  std::ofstream(dir / "a-file") << "mine";
  const fs::path ours = dir / "ours";
  ASSERT_EQ(drumrender({"--plugin", TROMMEX_FIXED_PATH, "--kit", ours.string(), "--layers", "127"}).exitCode, 0);
  const fs::path added = dir / "added";
  ASSERT_EQ(drumrender({"--plugin", TROMMEX_FIXED_PATH, "--kit", added.string(), "--layers", "127"}).exitCode, 0);
  std::ofstream(added / "hydrogen" / "TrommexFixed-Default" / "snare.wav") << "RIFF mine";
  fs::create_directories(dir / "empty");

  const struct {
    const char* what;
    fs::path folder;
    const char* message;  // nullptr: written
  } cases[] = {
      {"an installed Hydrogen kit", installed, "holds files this tool did not write (drumkit.xml and 1 more)"},
      {"a folder of the user's samples", samples,
       "holds files this tool did not write (TrommexFixed-Default/kick.wav)"},
      {"an export with a user's file added", added,
       "holds files this tool did not write (hydrogen/TrommexFixed-Default/snare.wav)"},
      {"a file", dir / "a-file", "exists and is no folder"},
      {"an export of ours, again", ours, nullptr},
      {"an empty folder", dir / "empty", nullptr},
      {"a new folder in a new folder", dir / "new" / "kits", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool existed = fs::exists(c.folder);
    const std::map<std::string, std::vector<uint8_t>> before =
        fs::is_directory(c.folder) ? folderContents(c.folder) : std::map<std::string, std::vector<uint8_t>>{};
    const RunResult run = drumrender({"--plugin", TROMMEX_FIXED_PATH, "--kit", c.folder.string(), "--layers", "127"});
    if (c.message) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      if (fs::is_directory(c.folder)) {
        EXPECT_EQ(folderContents(c.folder), before);
      }
      EXPECT_EQ(fs::exists(c.folder), existed);
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(c.folder / "hydrogen" / "TrommexFixed-Default" / "drumkit.xml"));
    EXPECT_TRUE(fs::is_regular_file(c.folder / "TrommexFixed-Default.h2drumkit"));
  }
  EXPECT_EQ(plugin_test::readTextFile(dir / "a-file"), "mine");
}

TEST_F(KitExportTest, OddNamesGiveKitsHydrogenTakes) {
  // A bank saved by a Windows host: program names in Windows-1252 with a
  // carriage return, markup and control characters; the plug-in and the
  // chunk file at paths with the same. Every kit's drumkit.xml passes
  // Hydrogen's schema, every archive h2cli's check, and the SFZ files and
  // the README are UTF-8 without control characters.
  ASSERT_EQ(
      drumrender({"--plugin", BRAKKUM2_PATH, "--save-chunk", path("bank.chunk"), "--out", path("x.wav")}).exitCode, 0);
  std::vector<uint8_t> bank = readBytes(path("bank.chunk"));
  ASSERT_EQ(bank.size(), 1440u);
  const char* names[] = {"Caf\xE9\r\n&<Kick>", "\x93Goa\x94\t\"1\"", "D\xC3\xA9j\xC3\xA0 vu", "Bell\x07]]>"};
  for (size_t p = 0; p < 4; ++p) {
    std::fill(bank.begin() + static_cast<std::ptrdiff_t>(p * 360),
              bank.begin() + static_cast<std::ptrdiff_t>(p * 360 + 24), 0);
    std::copy(names[p], names[p] + std::strlen(names[p]), bank.begin() + static_cast<std::ptrdiff_t>(p * 360));
  }
  const fs::path odd = dir / "Caf\xE9 <&> \"x\"\r";
  fs::create_directories(odd);
  render_test::writeBytes((odd / "bank \x93\xE9\x94.chunk").string(), bank);
  fs::copy_file(BRAKKUM2_PATH, odd / "Brakkum2 &<\x80>.so");
  const RunResult result = exportKit((odd / "Brakkum2 &<\x80>.so").string(),
                                     {"--chunk", (odd / "bank \x93\xE9\x94.chunk").string(), "--layers", "127"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(kitFolder() / "hydrogen")) found.insert(entry.path().filename());
  ASSERT_EQ(found.size(), 4u);
  fs::create_directories(dir / "home");
  // No control characters but line breaks (UTF-8 itself: xmllint reads
  // the XML as UTF-8, and the README passed TextBytes).
  const auto valid = [](const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != '\n') || byte == 0x7F;
    });
  };
  for (const std::string& kit : found) {
    SCOPED_TRACE(kit);
    const fs::path xml = kitFolder() / "hydrogen" / kit / "drumkit.xml";
    const RunResult lint = plugin_test::runTool(XMLLINT_PATH, {"--noout", "--schema", DRUMKIT_XSD, xml.string()}, dir);
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const fs::path archive = kitFolder() / (kit + ".h2drumkit");
    const RunResult check = plugin_test::runTool(
        "/usr/bin/env", {"HOME=" + (dir / "home").string(), H2CLI_PATH, "-d", "alsa", "--check", archive.string()},
        dir);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("is valid"), std::string::npos) << check.out;
    const std::string sfz = plugin_test::readTextFile(kitFolder() / (kit + ".sfz"));
    EXPECT_TRUE(valid(sfz)) << sfz;
    expectSfz(kit, kBrakkum2Notes);
    // The names as Hydrogen shows them: Windows-1252 read as such.
    const std::string text = plugin_test::readTextFile(xml);
    EXPECT_NE(text.find("Caf\xC3\xA9 &lt;&amp;&gt; &quot;x&quot;"), std::string::npos) << text;
  }
  const std::string readme = plugin_test::readTextFile(kitFolder() / "README.txt");
  EXPECT_TRUE(valid(readme)) << readme;
  EXPECT_NE(readme.find("\xE2\x80\x9CGoa\xE2\x80\x9D"), std::string::npos) << readme;
}

TEST_F(KitExportTest, HydrogenKitPassesHydrogensChecks) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  const RunResult result = exportKit(TROMMEX_FIXED_PATH, {"--layers", "20,90,127"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string kit = "TrommexFixed-Default";
  const fs::path folder = kitFolder() / "hydrogen" / kit;
  const fs::path xml = folder / "drumkit.xml";

  // Hydrogen's own schema.
  const RunResult lint = plugin_test::runTool(XMLLINT_PATH, {"--noout", "--schema", DRUMKIT_XSD, xml.string()}, dir);
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_NE(lint.err.find("validates"), std::string::npos) << lint.err;

  // One instrument per note, the note as its MIDI note, a layer per
  // velocity: Hydrogen's velocity (MIDI / 127) picks it.
  const std::string text = plugin_test::readTextFile(xml);
  const std::vector<std::string> instruments = elements(text, "instrument");
  ASSERT_EQ(instruments.size(), kTrommexFixedNotes.size());
  const double bounds[][2] = {{0.0, 20.5 / 127}, {20.5 / 127, 90.5 / 127}, {90.5 / 127, 1.0}};
  const int velocities[] = {20, 90, 127};
  for (size_t i = 0; i < instruments.size(); ++i) {
    const int note = kTrommexFixedNotes[i];
    EXPECT_EQ(elements(instruments[i], "midiOutNote"), std::vector<std::string>{std::to_string(note)});
    EXPECT_EQ(elements(instruments[i], "id"), std::vector<std::string>{std::to_string(i)});
    const std::vector<std::string> layers = elements(instruments[i], "layer");
    ASSERT_EQ(layers.size(), 3u);
    for (size_t l = 0; l < 3; ++l) {
      EXPECT_EQ(elements(layers[l], "filename"), std::vector<std::string>{sampleName(note, velocities[l])});
      EXPECT_TRUE(fs::is_regular_file(folder / sampleName(note, velocities[l])));
      EXPECT_NEAR(std::stod(elements(layers[l], "min")[0]), bounds[l][0], 1e-5);
      EXPECT_NEAR(std::stod(elements(layers[l], "max")[0]), bounds[l][1], 1e-5);
    }
    // The same samples as the SFZ kit.
    for (const int velocity : velocities) {
      EXPECT_EQ(readBytes(folder / sampleName(note, velocity)),
                readBytes(kitFolder() / kit / sampleName(note, velocity)));
    }
  }

  // The archive: the folder's files under <kit>/, sorted, owners 0, the
  // time of SOURCE_DATE_EPOCH; exported again, the same bytes.
  const fs::path archive = kitFolder() / (kit + ".h2drumkit");
  const std::vector<ArchiveEntry> entries = readArchive(archive);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
  ASSERT_EQ(entries.size(), files + 1);
  EXPECT_EQ(entries[0].path, kit + "/");
  EXPECT_TRUE(entries[0].directory);
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].path);
    EXPECT_EQ(entries[i].uid, 0);
    EXPECT_EQ(entries[i].gid, 0);
    EXPECT_EQ(entries[i].mtime, 1700000000);
    if (i > 0) {
      EXPECT_LT(entries[i - 1].path, entries[i].path);
      ASSERT_EQ(entries[i].path.rfind(kit + "/", 0), 0u);
      EXPECT_EQ(entries[i].data, readBytes(folder / entries[i].path.substr(kit.size() + 1)));
    }
  }
  const std::vector<uint8_t> first = readBytes(archive);
  fs::remove_all(kitFolder());
  ASSERT_EQ(exportKit(TROMMEX_FIXED_PATH, {"--layers", "20,90,127"}).exitCode, 0);
  EXPECT_EQ(readBytes(archive), first);
  ::unsetenv("SOURCE_DATE_EPOCH");

  // h2cli's check (the ALSA driver, absent here, fails at once where the
  // default would wait for JACK) takes it; and refuses a copy whose
  // drumkit.xml breaks the schema.
  fs::create_directories(dir / "home");
  const auto check = [&](const fs::path& file) {
    return plugin_test::runTool(
        "/usr/bin/env", {"HOME=" + (dir / "home").string(), H2CLI_PATH, "-d", "alsa", "--check", file.string()}, dir);
  };
  const RunResult valid = check(archive);
  EXPECT_EQ(valid.exitCode, 0);
  EXPECT_NE(valid.out.find("Provided drumkit [" + archive.string() + "] is valid"), std::string::npos) << valid.out;
  std::string broken = text;
  broken.erase(broken.find(" <author>drumrender</author>\n"), std::string(" <author>drumrender</author>\n").size());
  fs::create_directories(dir / "broken" / kit);
  for (const auto& entry : fs::directory_iterator(folder))
    fs::copy_file(entry.path(), dir / "broken" / kit / entry.path().filename());
  std::ofstream(dir / "broken" / kit / "drumkit.xml", std::ios::trunc) << broken;
  ASSERT_EQ(std::system(("tar -C " + plugin_test::shellQuote((dir / "broken").string()) + " -czf " +
                         plugin_test::shellQuote(path("broken.h2drumkit")) + " " + kit)
                            .c_str()),
            0);
  const RunResult invalid = check(path("broken.h2drumkit"));
  EXPECT_NE(invalid.exitCode, 0);
  EXPECT_NE(invalid.out.find("is INVALID"), std::string::npos) << invalid.out;
}

TEST_F(KitExportTest, HydrogenPlaysASongOnTheKit) {
  const RunResult result = exportKit(TROMMEX_PATH, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string kit = "Trommex-Default";
  // Installed by h2cli into a home of the test's own.
  const fs::path home = dir / "home";
  fs::create_directories(home);
  const auto h2cli = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = {"HOME=" + home.string(), H2CLI_PATH, "-d", "alsa"};
    all.insert(all.end(), args.begin(), args.end());
    return plugin_test::runTool("/usr/bin/env", all, dir);
  };
  const RunResult installed = h2cli({"--install", (kitFolder() / (kit + ".h2drumkit")).string()});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const fs::path installedKit = home / ".hydrogen" / "data" / "drumkits" / kit;
  ASSERT_TRUE(fs::is_regular_file(installedKit / "drumkit.xml"));

  // A song at 60 bpm: four bars of 4 s (longer than any sample), one note
  // a bar at an odd position, instruments and velocities varied. The
  // song's instruments are the kit's, each naming the installed kit.
  const std::string kitXml = plugin_test::readTextFile(installedKit / "drumkit.xml");
  std::string instruments;
  for (std::string instrument : elements(kitXml, "instrument")) {
    const size_t name = instrument.find("</name>") + 7;
    instrument.insert(name, "\n   <drumkit>" + kit + "</drumkit>\n   <drumkitLookup>1</drumkitLookup>");
    instruments += "  <instrument>" + instrument + "</instrument>\n";
  }
  struct SongNote {
    int position;  // ticks into its bar, 48 a quarter
    int instrument;
    double velocity;
    int layer;  // the layer the velocity picks
  };
  const SongNote notes[] = {{0, 0, 1.0, 127}, {24, 3, 0.2, 32}, {100, 1, 0.5, 64}, {7, 6, 0.7, 96}};
  std::string patterns, groups;
  for (int bar = 0; bar < 4; ++bar) {
    const SongNote& n = notes[bar];
    patterns += "  <pattern>\n   <name>bar" + std::to_string(bar) +
                "</name>\n   <category></category>\n   <size>192</size>\n   <denominator>4</denominator>\n"
                "   <info></info>\n   <noteList>\n    <note>\n     <position>" +
                std::to_string(n.position) + "</position>\n     <leadlag>0</leadlag>\n     <velocity>" +
                std::to_string(n.velocity) +
                "</velocity>\n     <pan>0</pan>\n     <pitch>0</pitch>\n     <probability>1</probability>\n"
                "     <key>C0</key>\n     <length>-1</length>\n     <instrument>" +
                std::to_string(n.instrument) +
                "</instrument>\n     <note_off>false</note_off>\n    </note>\n"
                "   </noteList>\n  </pattern>\n";
    groups += "  <group>\n   <patternID>bar" + std::to_string(bar) + "</patternID>\n  </group>\n";
  }
  std::ofstream(path("onsets.h2song"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<song>\n <version>1.2.0</version>\n <bpm>60</bpm>\n"
         " <volume>1</volume>\n <metronomeVolume>0</metronomeVolume>\n <name>onsets</name>\n <author>test</author>\n"
         " <notes></notes>\n <license></license>\n <loopEnabled>false</loopEnabled>\n"
         " <patternModeMode>true</patternModeMode>\n <playbackTrackFilename></playbackTrackFilename>\n"
         " <playbackTrackEnabled>false</playbackTrackEnabled>\n <playbackTrackVolume>0</playbackTrackVolume>\n"
         " <action_mode>0</action_mode>\n <mode>song</mode>\n <pan_law_type>RATIO_STRAIGHT_POLYGONAL</pan_law_type>\n"
         " <pan_law_k_norm>1.33333</pan_law_k_norm>\n <humanize_time>0</humanize_time>\n"
         " <humanize_velocity>0</humanize_velocity>\n <swing_factor>0</swing_factor>\n"
         " <componentList>\n  <drumkitComponent>\n   <id>0</id>\n   <name>Main</name>\n   <volume>1</volume>\n"
         "  </drumkitComponent>\n </componentList>\n <instrumentList>\n"
      << instruments << " </instrumentList>\n <patternList>\n"
      << patterns << " </patternList>\n <virtualPatternList/>\n <patternSequence>\n"
      << groups << " </patternSequence>\n <BPMTimeLine/>\n <timeLineTag/>\n</song>\n";
  const RunResult rendered =
      h2cli({"-s", path("onsets.h2song"), "-o", path("song.wav"), "-r", std::to_string(kRate), "-b", "16"});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.out << rendered.err;
  const Wav song = render_test::readWav(path("song.wav"));
  ASSERT_EQ(song.rate, kRate);
  ASSERT_GE(song.frames(), int64_t{15} * kRate);

  // Each note's sample starts on the frame of its tick and plays at its
  // own level (within the 16-bit steps); before it, silence.
  for (int bar = 0; bar < 4; ++bar) {
    const SongNote& n = notes[bar];
    const int note = kTrommexNotes[static_cast<size_t>(n.instrument)];
    SCOPED_TRACE("bar " + std::to_string(bar) + ", note " + std::to_string(note));
    const auto onset = static_cast<int64_t>(std::llround((4.0 * bar + n.position / 48.0) * kRate));
    const Wav sample = render_test::readWav((kitFolder() / kit / sampleName(note, n.layer)).string());
    for (int64_t frame = std::max<int64_t>(0, onset - 200); frame < onset; ++frame) {
      ASSERT_LE(frameLevel(song, frame), 1.0f / 32768) << "sound before the note, frame " << frame;
    }
    const int64_t compared = std::min<int64_t>(sample.frames(), 4000);
    for (int64_t frame = 0; frame < compared; ++frame) {
      for (int channel = 0; channel < 2; ++channel) {
        ASSERT_NEAR(song.at(onset + frame, channel), sample.at(frame, channel), 1.5 / 32768)
            << "frame " << frame << " after the onset " << onset;
      }
    }
  }
}

#if defined(BRAKKUM2_LV2) || defined(BRAKKUM2_VST3)
TEST_F(KitExportTest, EveryEditionGivesTheSameKit) {
  // Brakkum2's kit of program 0 ("Soft") from each other edition, sample for
  // sample the VST 2.4 build's, in folders of the same names. The LV2
  // edition has no programs: its kit is of the "Soft" values it starts with.
  struct EditionCase {
    const char* plugin;
    std::vector<std::string> args;
    const char* kit;  // the kit's folder name
  };
  const EditionCase cases[] = {
#ifdef BRAKKUM2_LV2
      {BRAKKUM2_LV2, {}, "Brakkum2"},
#endif
#ifdef BRAKKUM2_VST3
      {BRAKKUM2_VST3, {"--program", "0"}, "Brakkum2-Soft"},
      {BRAKKUM2_CLAP, {"--program", "0"}, "Brakkum2-Soft"},
#endif
  };
  ASSERT_EQ(exportKit(BRAKKUM2_PATH, {"--program", "0", "--layers", "50,127"}).exitCode, 0);
  fs::rename(kitFolder(), dir / "vst");
  for (const EditionCase& c : cases) {
    SCOPED_TRACE(c.plugin);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--layers", "50,127"});
    const RunResult edition = exportKit(c.plugin, args);
    ASSERT_EQ(edition.exitCode, 0) << edition.err;
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(dir / "vst" / "Brakkum2-Soft")) {
      EXPECT_EQ(readBytes(kitFolder() / c.kit / entry.path().filename()), readBytes(entry.path()))
          << entry.path().filename();
      ++compared;
    }
    EXPECT_EQ(compared, kBrakkum2Notes.size() * 2);
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / (std::string(c.kit) + ".sfz")));
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / "hydrogen" / c.kit / "drumkit.xml"));
    fs::remove_all(kitFolder());
  }
}
#endif

#ifdef BRAKKUM2_CLAP
TEST_F(KitExportTest, TheKitSetupsNotesAndChokeGroupsReachTheKit) {
  // Voices 1 and 2 (notes 36, 38) in choke group 2, voice 3 moved from
  // note 40 to 60.
  const std::vector<std::string> setup = {"--program", "0", "--choke", "1=2", "--choke", "2=2", "--note", "3=60"};
  std::vector<std::string> args = setup;
  args.insert(args.end(), {"--layers", "127"});
  const RunResult result = exportKit(BRAKKUM2_CLAP, args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string kit = "Brakkum2-Soft";
  const std::vector<int> notes = {36, 38, 41, 43, 45, 60};
  const std::map<int, std::string> groups = {{36, "2"}, {38, "2"}};

  // Hydrogen: the notes as MIDI notes, the group as mute group (-1 none).
  const fs::path xml = kitFolder() / "hydrogen" / kit / "drumkit.xml";
  const std::vector<std::string> instruments = elements(plugin_test::readTextFile(xml), "instrument");
  ASSERT_EQ(instruments.size(), notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(notes[i]));
    EXPECT_EQ(elements(instruments[i], "midiOutNote"), std::vector<std::string>{std::to_string(notes[i])});
    const auto group = groups.find(notes[i]);
    EXPECT_EQ(elements(instruments[i], "muteGroup"),
              std::vector<std::string>{group == groups.end() ? "-1" : group->second});
  }
  const RunResult lint = plugin_test::runTool(XMLLINT_PATH, {"--noout", "--schema", DRUMKIT_XSD, xml.string()}, dir);
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  // Hydrogen loads it (h2cli's check, the ALSA driver failing at once).
  fs::create_directories(dir / "home");
  const fs::path archive = kitFolder() / (kit + ".h2drumkit");
  const RunResult checked = plugin_test::runTool(
      "/usr/bin/env", {"HOME=" + (dir / "home").string(), H2CLI_PATH, "-d", "alsa", "--check", archive.string()}, dir);
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("Provided drumkit [" + archive.string() + "] is valid"), std::string::npos) << checked.out;

  // SFZ: the group's regions turn each other off, the others play on.
  std::vector<int> keys;
  for (const Opcodes& region : parseSfz(plugin_test::readTextFile(kitFolder() / (kit + ".sfz")))) {
    const int key = std::stoi(region.at("key"));
    keys.push_back(key);
    const auto group = groups.find(key);
    EXPECT_EQ(region.count("group"), group == groups.end() ? 0u : 1u) << key;
    EXPECT_EQ(region.count("off_by"), group == groups.end() ? 0u : 1u) << key;
    if (group != groups.end()) {
      EXPECT_EQ(region.at("group"), group->second);
      EXPECT_EQ(region.at("off_by"), group->second);
    }
  }
  EXPECT_EQ(keys, notes);

  // The moved voice's sample is its note rendered alone with the same
  // setup; nothing is left on its old note.
  EXPECT_FALSE(fs::exists(kitFolder() / kit / sampleName(40, 127)));
  const Wav sample = render_test::readWav((kitFolder() / kit / sampleName(60, 127)).string());
  const Wav exact = alone(BRAKKUM2_CLAP, setup, 60, 127, "24");
  ASSERT_GT(sample.frames(), 0);
  ASSERT_LE(sample.frames(), exact.frames());
  for (int64_t frame = 0; frame < sample.frames(); ++frame) {
    ASSERT_EQ(sample.at(frame, 0), exact.at(frame, 0)) << "frame " << frame;
    ASSERT_EQ(sample.at(frame, 1), exact.at(frame, 1)) << "frame " << frame;
  }
  // The settings are named in the kit's README.
  const std::string readme = plugin_test::readTextFile(kitFolder() / "README.txt");
  for (const char* line : {"  --choke 1=2\n", "  --choke 2=2\n", "  --note 3=60\n"})
    EXPECT_NE(readme.find(line), std::string::npos) << line << readme;
}
#endif

TEST_F(KitExportTest, LevelsAndOptions) {
  // --gain scales every sample; --normalize brings the kit's loudest to
  // the level asked, the others keep their relation to it.
  ASSERT_EQ(exportKit(TROMMEX_FIXED_PATH, {"--bits", "32f"}).exitCode, 0);
  fs::rename(kitFolder(), dir / "plain");
  ASSERT_EQ(exportKit(TROMMEX_FIXED_PATH, {"--bits", "32f", "--gain", "-6"}).exitCode, 0);
  fs::rename(kitFolder(), dir / "gain");
  const RunResult normalized = exportKit(TROMMEX_FIXED_PATH, {"--bits", "32f", "--normalize", "-1"});
  ASSERT_EQ(normalized.exitCode, 0) << normalized.err;
  const std::string kit = "TrommexFixed-Default";
  double loudest = 0.0;
  std::vector<std::pair<Wav, Wav>> pairs;
  for (const int note : kTrommexFixedNotes) {
    for (const int velocity : kLayers) {
      const std::string name = sampleName(note, velocity);
      const Wav plain = render_test::readWav((dir / "plain" / kit / name).string());
      const Wav gain = render_test::readWav((dir / "gain" / kit / name).string());
      const Wav normal = render_test::readWav((kitFolder() / kit / name).string());
      ASSERT_EQ(plain.samples.size(), gain.samples.size());
      ASSERT_EQ(plain.samples.size(), normal.samples.size());
      const auto factor = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
      for (size_t i = 0; i < plain.samples.size(); ++i) ASSERT_EQ(gain.samples[i], plain.samples[i] * factor);
      for (float value : plain.samples) loudest = std::max(loudest, static_cast<double>(std::fabs(value)));
      pairs.emplace_back(plain, normal);
    }
  }
  const auto scale = static_cast<float>(std::pow(10.0, -1.0 / 20.0) / loudest);
  double normalPeak = 0.0;
  for (const auto& [plain, normal] : pairs) {
    for (size_t i = 0; i < plain.samples.size(); ++i) {
      ASSERT_EQ(normal.samples[i], plain.samples[i] * scale);
      normalPeak = std::max(normalPeak, static_cast<double>(std::fabs(normal.samples[i])));
    }
  }
  EXPECT_NEAR(normalPeak, std::pow(10.0, -1.0 / 20.0), 1e-6);

  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"--midi", "x.mid"}, "--midi has no meaning with --kit (it renders single notes)"},
      {{"--out", "x.wav"}, "--out has no meaning with --kit"},
      {{"--tail", "1"}, "--tail has no meaning with --kit"},
      {{"--layers", "0,64"}, "--layers needs velocities from 1 to 127 with commas between"},
      {{"--layers", "64,,127"}, "--layers needs velocities from 1 to 127"},
      {{"--layers", "128"}, "--layers needs velocities from 1 to 127"},
      {{"--max-length", "61"}, "--max-length for a kit is at most 60 s"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    const RunResult result = exportKit(TROMMEX_FIXED_PATH, c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(std::string("drumrender: ") + c.message), std::string::npos) << result.err;
  }
  const RunResult layersAlone = drumrender({"--plugin", TROMMEX_FIXED_PATH, "--layers", "64", "--out", path("x.wav")});
  EXPECT_EQ(layersAlone.exitCode, 2);
  EXPECT_NE(layersAlone.err.find("--layers belongs to --kit"), std::string::npos) << layersAlone.err;

  // A plug-in that answers no note writes no kit and says so.
  fs::remove_all(kitFolder());
  std::vector<std::string> silent;
  for (int voice = 0; voice < 8; ++voice) {
    for (int slot : {4, 9}) silent.insert(silent.end(), {"--set", std::to_string(voice * 13 + slot) + "=0"});
  }
  const RunResult none = exportKit(TROMMEX_FIXED_PATH, silent);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("TrommexFixed-Default: the plug-in answers no note"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("no kit written: no note sounds"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(kitFolder() / "TrommexFixed-Default.sfz"));
}

}  // namespace
