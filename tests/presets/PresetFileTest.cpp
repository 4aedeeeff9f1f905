// Preset (.fxp) and bank (.fxb) files through the tools: drumrender saves
// them and loads them into a fresh instance (same chunk, same render) for
// all three plug-ins; files written here straight from the format's field
// table load as they say; damaged files and files of another plug-in end
// with a message and status 1; vstinfo --preset shows them and chunk2lv2
// turns them into the same LV2 presets as the raw chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using plugin_test::RunResult;

constexpr int32_t kTrommexId = 0x0053696E;
constexpr int32_t kBrakkum2Id = 0x4756424B;
// With the 24-byte name in front, a program record is 24 + 84 × 4 = 360 bytes, and the bank of
// four records is 1440 bytes.
constexpr int kBrakkum2Params = 84;
constexpr size_t kRecordBytes = 360;  // Brakkum2's program record: 24-byte name, 84 floats

// Reads the whole file as bytes. If the file cannot be opened, the stream yields nothing and the
// vector is empty.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the fields of the format in the order of its table, big-endian;
// sizes and counts are given by the caller, so that they can lie.
class FieldWriter {
 public:
  // Copies four characters as they are, with no terminator and no byte swap.
  FieldWriter& tag(const char* four) {
    bytes.insert(bytes.end(), four, four + 4);
    return *this;
  }
  // Takes int64_t so that callers can pass negative numbers or words such as 0xFFFFFFFF. Only the
  // low 32 bits are kept, and they are written most significant byte first, so 388 becomes 00 00
  // 01 84.
  FieldWriter& i32(int64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
    return *this;
  }
  // Writes the float's bit pattern as a big-endian word, so 1.0f becomes 3F 80 00 00.
  FieldWriter& f32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return i32(bits);
  }
  // Always writes exactly 28 bytes. Shorter text is padded with zeros; text of 28 characters or
  // more is cut at 28 with no terminator.
  FieldWriter& name(const std::string& text) {
    for (size_t i = 0; i < 28; ++i) bytes.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    return *this;
  }
  FieldWriter& zeros(size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  FieldWriter& raw(const std::vector<uint8_t>& data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  // Public, so that each builder returns it once all the fields are written.
  std::vector<uint8_t> bytes;
};

// An FxCk preset: 'CcnK', byteSize, 'FxCk', version 1, fxID, fxVersion,
// numParams, prgName[28], the values.
std::vector<uint8_t> listPreset(int32_t id, const std::string& name, const std::vector<float>& values) {
  // 48 counts what follows byteSize up to the values: 'FxCk', version, fxID, fxVersion and
  // numParams (20 bytes), then the 28-byte name. For 84 values byteSize is 384 and the file is 392
  // bytes; fxVersion is written as 1.
  FieldWriter w;
  w.tag("CcnK").i32(48 + 4 * static_cast<int64_t>(values.size())).tag("FxCk").i32(1).i32(id).i32(1);
  w.i32(static_cast<int64_t>(values.size())).name(name);
  for (float value : values) w.f32(value);
  return w.bytes;
}

// An FPCh preset: as FxCk up to prgName, then chunkSize and the chunk.
std::vector<uint8_t> chunkPreset(int32_t id, const std::string& name, const std::vector<uint8_t>& chunk, int params) {
  FieldWriter w;
  // 52 is the 48 of a list preset plus the chunkSize field. A 336-byte chunk gives byteSize 388
  // and a 396-byte file, whose chunk starts at byte 60.
  w.tag("CcnK").i32(52 + static_cast<int64_t>(chunk.size())).tag("FPCh").i32(1).i32(id).i32(1).i32(params);
  w.name(name).i32(static_cast<int64_t>(chunk.size())).raw(chunk);
  return w.bytes;
}

// An FxBk bank of whole preset records; version 2 with the current program.
std::vector<uint8_t> listBank(int32_t id, int version, int current, const std::vector<std::vector<uint8_t>>& records) {
  // Whole records are summed, each with its own 'CcnK' header, because a bank nests complete
  // presets.
  size_t recordBytes = 0;
  for (const auto& record : records) recordBytes += record.size();
  FieldWriter w;
  // 148 is 'FxBk', version, fxID, fxVersion and numPrograms (20 bytes), plus the 128-byte reserved
  // area. The records then start at byte 156, so two 392-byte records end at byte 940.
  w.tag("CcnK").i32(148 + static_cast<int64_t>(recordBytes)).tag("FxBk").i32(version).i32(id).i32(1);
  w.i32(static_cast<int64_t>(records.size()));
  // Version 2 keeps currentProgram in the first 4 of the 128 reserved bytes, so both branches
  // write 128 bytes.
  if (version == 2) {
    w.i32(current).zeros(124);
  } else {
    w.zeros(128);
  }
  for (const auto& record : records) w.raw(record);
  return w.bytes;
}

// An FBCh bank: the header, then chunkSize and the chunk.
std::vector<uint8_t> chunkBank(int32_t id, int version, int current, int programs, const std::vector<uint8_t>& chunk) {
  FieldWriter w;
  // 152 is the 148 of a list bank plus chunkSize. The chunk starts at byte 160, so a 1440-byte
  // chunk makes a 1600-byte file.
  w.tag("CcnK").i32(152 + static_cast<int64_t>(chunk.size())).tag("FBCh").i32(version).i32(id).i32(1).i32(programs);
  if (version == 2) {
    w.i32(current).zeros(124);
  } else {
    w.zeros(128);
  }
  w.i32(static_cast<int64_t>(chunk.size())).raw(chunk);
  return w.bytes;
}

// Copies the floats' memory as it is, in the host's byte order, which is little-endian on
// little-endian hosts. The expected chunks below are built with it.
std::vector<uint8_t> littleEndianFloats(const std::vector<float>& values) {
  std::vector<uint8_t> bytes(4 * values.size());
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Entry k is base + 0.00625 × (k mod 100), so the values repeat every 100 entries. With base 0.5,
// entry 5 is 0.53125; with base 0.3 the largest is 0.91875.
std::vector<float> distinctValues(int count, float base) {
  std::vector<float> values;
  // Within 0 to 1 for every base used (0 to 0.3): the plug-ins hold values
  // beyond it at its ends.
  for (int k = 0; k < count; ++k) values.push_back(base + 0.00625f * static_cast<float>(k % 100));
  return values;
}

// Returns a copy with one big-endian word at offset at replaced, which is how single header fields
// are damaged below. at + 4 must not exceed the size.
std::vector<uint8_t> withInt(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return bytes;
}

// Returns a copy resized to size; the cases below only shorten.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

class PresetFileTest : public render_test::ScratchTest {
 protected:
  // Runs vstinfo with dir as its directory, as render does for drumrender.
  RunResult vstinfo(const std::vector<std::string>& args) { return plugin_test::runTool(VSTINFO_PATH, args, dir); }

  // Renders the short demo at 8 kHz as 32-bit float; extra arguments first.
  RunResult render(const std::string& plugin, std::vector<std::string> args, const std::string& out) {
    // The fixed arguments go in front and --out at the end, so the caller's arguments sit between
    // them.
    args.insert(args.begin(), {"--plugin", plugin, "--rate", "8000", "--tail", "0", "--bits", "32f"});
    args.insert(args.end(), {"--out", path(out)});
    return drumrender(args);
  }

  // The raw bank chunk of the plug-in after the arguments.
  std::vector<uint8_t> chunkAfter(const std::string& plugin, std::vector<std::string> args) {
    // EXPECT rather than ASSERT: after a failed run the test goes on and compares whatever
    // after.chunk holds.
    args.insert(args.end(), {"--save-chunk", path("after.chunk")});
    const RunResult result = render(plugin, args, "after.wav");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return readBytes(path("after.chunk"));
  }
};

// For each plug-in and each extension: render a changed state, save it with --save-chunk under
// that extension, check the file's header, then load it into a fresh instance and compare its
// chunk and its WAV with the original.
TEST_F(PresetFileTest, SavedFilesLoadIntoAFreshInstanceWithTheSameChunkAndRender) {
  const struct {
    const char* plugin;
    const char* name;
    // Chunk sizes in bytes. Trommex (112 floats, 448 bytes) and TrommexFixed (104 floats, 416
    // bytes) give the same chunk for a preset and a bank. Brakkum2 gives one program's 84 floats
    // (336 bytes) for a preset and four 360-byte records for a bank.
    size_t presetChunk;
    size_t bankChunk;
    bool programs;
  } plugins[] = {{TROMMEX_PATH, "Trommex", 448, 448, false},
                 {TROMMEX_FIXED_PATH, "TrommexFixed", 416, 416, false},
                 {BRAKKUM2_PATH, "Brakkum2", 336, 1440, true}};
  for (const auto& p : plugins) {
    for (const char* extension : {".fxp", ".fxb"}) {
      SCOPED_TRACE(std::string(p.name) + extension);
      const bool bank = std::string(extension) == ".fxb";
      const std::string file = path(std::string("state") + extension);
      // A changed state: for Brakkum2 in program 2, with a renamed program.
      std::vector<std::string> state = {"--set", "3=0.25", "--set", "10=0.75", "--set", "17=0.125"};
      if (p.programs) state.insert(state.begin(), {"--program", "2"});
      const RunResult original = render(p.plugin, state, "original.wav");
      ASSERT_EQ(original.exitCode, 0) << original.err;
      // A separate run with the same arguments; it also writes after.wav, so original.wav is left
      // untouched.
      const std::vector<uint8_t> originalChunk = chunkAfter(p.plugin, state);
      std::vector<std::string> save = state;
      // The extension of the --save-chunk path decides whether a preset or a bank file is written,
      // as the header checks below show.
      save.insert(save.end(), {"--save-chunk", file});
      ASSERT_EQ(render(p.plugin, save, "saved.wav").exitCode, 0);

      // The file: header and the chunk the plug-in hands out.
      const std::vector<uint8_t> bytes = readBytes(file);
      const size_t chunkSize = bank ? p.bankChunk : p.presetChunk;
      // 60 is the 56-byte preset header plus chunkSize; 160 is the 156-byte bank header plus
      // chunkSize. For Brakkum2's bank that is 160 + 1440 = 1600 bytes.
      ASSERT_EQ(bytes.size(), (bank ? 160u : 60u) + chunkSize);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
      EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), bank ? "FBCh" : "FPCh");
      EXPECT_EQ(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19], p.programs ? kBrakkum2Id : kTrommexId);

      // Into a fresh instance: a preset goes into the selected program, a
      // bank selects the program it was saved in.
      std::vector<std::string> load = {"--chunk", file};
      // A preset goes into whichever program is selected, so program 2 must be selected again
      // before Brakkum2's preset is loaded.
      if (p.programs && !bank) load.insert(load.begin(), {"--program", "2"});
      EXPECT_EQ(chunkAfter(p.plugin, load), originalChunk);
      const RunResult loaded = render(p.plugin, load, "loaded.wav");
      ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
      // The WAVs are compared byte for byte, so the render must match exactly.
      EXPECT_EQ(readBytes(path("loaded.wav")), readBytes(path("original.wav")));
    }
  }
}

TEST_F(PresetFileTest, FilesWrittenFromTheFieldTableLoad) {
  // Brakkum2's bank as a fresh instance has it, to change program by program.
  const std::vector<uint8_t> factory = chunkAfter(BRAKKUM2_PATH, {});
  ASSERT_EQ(factory.size(), 4 * kRecordBytes);
  // A record in the chunk is a 24-byte zero-padded name followed by the floats in host order. The
  // names used here are shorter than 24 bytes.
  const auto record = [](const std::string& name, const std::vector<float>& values) {
    std::vector<uint8_t> bytes(24, 0);
    std::memcpy(bytes.data(), name.data(), name.size());
    const std::vector<uint8_t> floats = littleEndianFloats(values);
    bytes.insert(bytes.end(), floats.begin(), floats.end());
    return bytes;
  };

  {
    SCOPED_TRACE("FxCk preset into Brakkum2's program 1, renamed");
    const std::vector<float> values = distinctValues(kBrakkum2Params, 0.125f);
    render_test::writeBytes(path("list.fxp"), listPreset(kBrakkum2Id, "Fixture", values));
    std::vector<uint8_t> expected = factory;
    const std::vector<uint8_t> changed = record("Fixture", values);
    // Replaces record 1, bytes 360 to 719; records 0, 2 and 3 stay as the factory set them.
    std::copy(changed.begin(), changed.end(), expected.begin() + kRecordBytes);
    EXPECT_EQ(chunkAfter(BRAKKUM2_PATH, {"--program", "1", "--chunk", path("list.fxp")}), expected);
  }
  {
    SCOPED_TRACE("FxBk bank, version 1, of four FxCk presets");
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> expected;
    const char* names[] = {"One", "Two", "Three", "Four"};
    for (int p = 0; p < 4; ++p) {
      // The bases are 0, 0.1, 0.2 and 0.3, so the four programs differ.
      const std::vector<float> values = distinctValues(kBrakkum2Params, 0.1f * static_cast<float>(p));
      records.push_back(listPreset(kBrakkum2Id, names[p], values));
      const std::vector<uint8_t> bytes = record(names[p], values);
      expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    // Version 1 has no current-program field, so the 0 passed here is not written.
    render_test::writeBytes(path("list.fxb"), listBank(kBrakkum2Id, 1, 0, records));
    // Every one of the four programs is replaced, so the expected chunk is the four records built
    // here, 1440 bytes, with nothing left from the factory bank.
    EXPECT_EQ(chunkAfter(BRAKKUM2_PATH, {"--chunk", path("list.fxb")}), expected);
  }
  {
    SCOPED_TRACE("FPCh preset of Trommex's store");
    // 112 values of 4 bytes make 448 bytes, the size of Trommex's chunk.
    const std::vector<uint8_t> store = littleEndianFloats(distinctValues(112, 0.2f));
    render_test::writeBytes(path("store.fxp"), chunkPreset(kTrommexId, "Default", store, 112));
    EXPECT_EQ(chunkAfter(TROMMEX_PATH, {"--chunk", path("store.fxp")}), store);
  }
  {
    SCOPED_TRACE("FxCk preset of TrommexFixed's 104 parameters");
    const std::vector<float> values = distinctValues(104, 0.3f);
    render_test::writeBytes(path("fixed.fxp"), listPreset(kTrommexId, "", values));
    // The 104 list values come back as TrommexFixed's 416-byte chunk in host float order.
    EXPECT_EQ(chunkAfter(TROMMEX_FIXED_PATH, {"--chunk", path("fixed.fxp")}), littleEndianFloats(values));
  }
  {
    SCOPED_TRACE("FBCh bank, version 2, current program 3");
    std::vector<uint8_t> bank = factory;
    // Offset 3 × 360 + 24 = 1104 is the first byte of program 3's first float. Flipping its lowest
    // bit changes that value only slightly.
    bank[kRecordBytes * 3 + 24] ^= 0x01;  // a value of program 3 changed
    render_test::writeBytes(path("bank.fxb"), chunkBank(kBrakkum2Id, 2, 3, 4, bank));
    EXPECT_EQ(chunkAfter(BRAKKUM2_PATH, {"--chunk", path("bank.fxb")}), bank);
    // The bank selects its program; --program given beside it wins.
    ASSERT_EQ(render(BRAKKUM2_PATH, {"--chunk", path("bank.fxb")}, "bank.wav").exitCode, 0);
    ASSERT_EQ(render(BRAKKUM2_PATH, {"--program", "3", "--chunk", path("bank.fxb")}, "three.wav").exitCode, 0);
    ASSERT_EQ(render(BRAKKUM2_PATH, {"--program", "0", "--chunk", path("bank.fxb")}, "zero.wav").exitCode, 0);
    // bank.wav matches the run with --program 3 and differs from the run with --program 0. So the
    // bank selects program 3 by itself, and a --program given beside it overrides that.
    EXPECT_EQ(readBytes(path("bank.wav")), readBytes(path("three.wav")));
    EXPECT_NE(readBytes(path("bank.wav")), readBytes(path("zero.wav")));
  }
}

TEST_F(PresetFileTest, DamagedAndForeignFilesEndWithAMessage) {
  const std::vector<float> values = distinctValues(kBrakkum2Params, 0.25f);
  // These good files are damaged one field at a time by the cases below.
  const std::vector<uint8_t> list = listPreset(kBrakkum2Id, "Good", values);                             // 392 bytes
  const std::vector<uint8_t> opaque = chunkPreset(kBrakkum2Id, "Good", littleEndianFloats(values), 84);  // 396
  // A version 2 bank with current program 0 and a 1440-byte chunk, 1600 bytes in all.
  const std::vector<uint8_t> bankChunk = chunkBank(kBrakkum2Id, 2, 0, 4, std::vector<uint8_t>(1440, 0));
  // 156 + 2 × 392 = 940 bytes; the second record starts at byte 548.
  const std::vector<uint8_t> bank = listBank(kBrakkum2Id, 2, 0, {list, list});
  // 80 values, 320 bytes, four short of Brakkum2's 84.
  const std::vector<float> tooFew(values.begin(), values.begin() + 80);

  // Offsets in the messages follow from the layout. Cut to 300 bytes, 292 follow byteSize. A list
  // of 80 values whose count is raised to 84 holds 320 of 336 bytes. A count of 3 with two records
  // puts program 2 at byte 940, the end of the file. The second record's fxID sits at 548 + 16 =
  // 564. A nested record's kind tag sits at 156 + 8 = 164. With three records and count 2, 392
  // bytes remain after byte 940.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;  // after "PATH: "
  } cases[] = {
      {"unknown kind", withInt(opaque, 8, 0x46784B4B), "byte 8: 'FxKK' is no kind of preset or bank"},
      {"another plug-in", chunkPreset(kTrommexId, "Good", littleEndianFloats(values), 84),
       "made for another plug-in: the file's plug-in ID is 0x0053696E '.Sin'"},
      {"header cut off", cut(opaque, 30), "byte 30: the file ends inside its preset header (30 bytes of 56)"},
      {"bank header cut off", cut(bankChunk, 100), "byte 100: the file ends inside its bank header (100 bytes of 156)"},
      {"too short to tell", cut(opaque, 9), "byte 9: the file ends inside its header (9 bytes of at least 56)"},
      {"chunk cut off", cut(opaque, 300), "byte 4: the header says 388 bytes follow, the file holds 292 (cut short)"},
      {"byteSize too large", withInt(opaque, 4, 400), "byte 4: the header says 400 bytes follow, the file holds 388"},
      {"byteSize too small", withInt(opaque, 4, 380),
       "byte 4: the header says 380 bytes follow, the file holds 388 (8 bytes too many)"},
      {"byteSize negative", withInt(opaque, 4, 0xFFFFFFF0),
       "byte 4: the header says -16 bytes follow, fewer than its own 48"},
      {"chunkSize too large", withInt(opaque, 56, 340),
       "byte 56: the chunk size says 340 bytes, the preset holds 336 (cut short)"},
      {"chunkSize too small", withInt(opaque, 56, 300), "byte 56: the chunk size says 300 bytes, the preset holds 336"},
      {"too few values for the count", withInt(listPreset(kBrakkum2Id, "Good", tooFew), 24, 84),
       "byte 24: the preset declares 84 parameter values but holds 320 bytes of values (336 expected)"},
      {"too few values for the plug-in", listPreset(kBrakkum2Id, "Good", tooFew),
       "holds 80 parameter values, " BRAKKUM2_PATH " has 84 parameters"},
      {"parameter count out of range", withInt(list, 24, 0x7FFFFFFF), "byte 24: 2147483647 parameters"},
      {"unknown version", withInt(opaque, 12, 3), "byte 12: format version 3 is not known"},
      {"bank chunk refused", chunkBank(kBrakkum2Id, 2, 0, 4, std::vector<uint8_t>(1000, 0)),
       "the plug-in rejected the bank chunk (1000 bytes)"},
      {"bank's current program missing", withInt(bankChunk, 28, 7),
       "byte 28: the bank's current program 7 does not exist"},
      {"more programs than the plug-in", listBank(kBrakkum2Id, 1, 0, {list, list, list, list, list}),
       "holds 5 programs, " BRAKKUM2_PATH " has 4"},
      {"bank count beyond its records", withInt(bank, 24, 3), "byte 940: program 2 ends inside its header (0 bytes"},
      {"bank count out of range", withInt(bank, 24, 0xFFFFFFFF), "byte 24: -1 programs: a bank holds 0 to 4096"},
      {"program of another plug-in in a bank", listBank(kBrakkum2Id, 2, 0, {list, withInt(list, 16, kTrommexId)}),
       "byte 564: program 1 is for the plug-in with ID 0x0053696E, the bank for 0x4756424B"},
      {"bank inside a bank", listBank(kBrakkum2Id, 2, 0, {bankChunk}), "byte 164: program 0 is a bank ('FBCh')"},
      {"bytes after the last program", withInt(listBank(kBrakkum2Id, 2, 0, {list, list, list}), 24, 2),
       "byte 940: 392 bytes after the bank's last program"},
  };
  // Every case reuses bad.fxp, overwritten each time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("bad.fxp");
    render_test::writeBytes(file, c.bytes);
    const RunResult rendered = render(BRAKKUM2_PATH, {"--chunk", file}, "bad.wav");
    // exited must hold, so that the check on the status and message sees a process that ended by
    // itself.
    EXPECT_TRUE(rendered.exited);
    EXPECT_EQ(rendered.exitCode, 1);
    EXPECT_NE(rendered.err.find("drumrender: " + file + ": " + c.message), std::string::npos) << rendered.err;
    // A load that fails must leave no WAV behind.
    EXPECT_FALSE(fs::exists(path("bad.wav")));
    // Given the plug-in as well, so that the checks needing it (parameter and program counts, a
    // rejected chunk) run in vstinfo too.
    const RunResult shown = vstinfo({"--preset", file, BRAKKUM2_PATH});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_NE(shown.err.find("vstinfo: " + file + ": " + c.message), std::string::npos) << shown.err;
    // The file should not exist; it is removed anyway so that each case starts without one.
    fs::remove(path("bad.wav"));
  }

  // A file that does not start with 'CcnK' is a raw chunk to drumrender,
  // and no preset file to vstinfo.
  render_test::writeBytes(path("raw.fxp"), withInt(opaque, 0, 0x43636E4C));
  // drumrender passes the file to the plug-in as a raw chunk, and the plug-in rejects all 396
  // bytes.
  const RunResult raw = render(BRAKKUM2_PATH, {"--chunk", path("raw.fxp")}, "raw.wav");
  EXPECT_EQ(raw.exitCode, 1);
  EXPECT_NE(raw.err.find(path("raw.fxp") + ": the plug-in rejected the chunk (396 bytes)"), std::string::npos)
      << raw.err;
  // Given no plug-in, vstinfo judges the file on its first four bytes alone.
  const RunResult notPreset = vstinfo({"--preset", path("raw.fxp")});
  EXPECT_EQ(notPreset.exitCode, 1);
  EXPECT_NE(notPreset.err.find("byte 0: the file is no VST preset or bank: it starts with 'CcnL', not 'CcnK'"),
            std::string::npos)
      << notPreset.err;
}

TEST_F(PresetFileTest, VstinfoShowsTheHeaderAndTheValuesAPluginGets) {
  std::vector<std::vector<uint8_t>> records;
  for (const char* name : {"Alpha", "Beta"}) records.push_back(listPreset(kBrakkum2Id, name, distinctValues(84, 0.5f)));
  // Within a record the values start at byte 56, so parameter 5 sits at 56 + 20 = 76.
  records[1] = withInt(records[1], 56 + 4 * 5, 0x3E800000);  // program 1, parameter 5: 0.25
  render_test::writeBytes(path("two.fxb"), listBank(kBrakkum2Id, 2, 1, records));

  // With no plug-in given, only the header and the list of programs are shown.
  const RunResult header = vstinfo({"--preset", path("two.fxb")});
  ASSERT_EQ(header.exitCode, 0) << header.err;
  for (const std::string& line :
       {std::string("Kind:           bank of parameter-list presets (FxBk), format version 2\n"),
        std::string("Plug-in ID:     0x4756424B 'GVBK'\n"), std::string("Programs:       2 (current 1)\n"),
        std::string("    0  Alpha                     84 values\n"),
        std::string("    1  Beta                      84 values\n")}) {
    EXPECT_NE(header.out.find(line), std::string::npos) << line << "in\n" << header.out;
  }
  EXPECT_EQ(header.out.find("Program 0"), std::string::npos) << "values shown without a plug-in";

  const RunResult values = vstinfo({"--preset", path("two.fxb"), BRAKKUM2_PATH});
  ASSERT_EQ(values.exitCode, 0) << values.err;
  // These positions serve as starting points for the searches below, so each parameter line is
  // looked for after its own program's heading.
  const size_t alpha = values.out.find("Program 0 \"Alpha\":\n");
  const size_t beta = values.out.find("Program 1 \"Beta\" (current):\n");
  ASSERT_NE(alpha, std::string::npos) << values.out;
  ASSERT_NE(beta, std::string::npos) << values.out;
  // Parameter 5: 0.5 + 5 x 0.00625 in Alpha, 0.25 in Beta; the other
  // programs of the plug-in are not the file's and are not shown.
  EXPECT_NE(values.out.find("      5  LVL1      0.53125     Some      cm\n", alpha), std::string::npos) << values.out;
  EXPECT_NE(values.out.find("      5  LVL1      0.25        Some      cm\n", beta), std::string::npos) << values.out;
  // Brakkum2 has four programs but the file holds two, so program 2 must not appear.
  EXPECT_EQ(values.out.find("Program 2"), std::string::npos);

  // A preset of the plug-in's chunk: its program and the values it sets.
  const std::vector<uint8_t> store = littleEndianFloats(distinctValues(112, 0.0f));
  render_test::writeBytes(path("store.fxp"), chunkPreset(kTrommexId, "Default", store, 112));
  const RunResult preset = vstinfo({"--preset", path("store.fxp"), TROMMEX_PATH});
  ASSERT_EQ(preset.exitCode, 0) << preset.err;
  EXPECT_NE(preset.out.find("Kind:           preset, plug-in chunk (FPCh), format version 1\n"), std::string::npos);
  // 448 bytes divided by 4 gives the 112 parameters shown.
  EXPECT_NE(preset.out.find("Chunk:          448 bytes (112 parameters)\n"), std::string::npos) << preset.out;
  EXPECT_NE(preset.out.find("Program 0 \"Default\" (current):\n"), std::string::npos) << preset.out;
  EXPECT_NE(preset.out.find("     12  Vol       0.075"), std::string::npos) << preset.out;
}

#ifdef CHUNK2LV2_PATH
// For each plug-in, the same state is saved as a raw chunk, a preset and a bank; chunk2lv2 must
// turn each file into the same LV2 files as the matching raw chunk.
TEST_F(PresetFileTest, Chunk2lv2MakesTheSamePresetsFromPresetAndBankFiles) {
  for (const char* plugin : {TROMMEX_PATH, BRAKKUM2_PATH}) {
    SCOPED_TRACE(plugin);
    const std::vector<std::string> state = {"--program", "0", "--set", "2=0.375"};
    std::vector<std::string> args = state;
    args.insert(args.end(), {"--save-chunk", path("state.chunk")});
    // A path with no preset extension, so the raw chunk is written.
    ASSERT_EQ(render(plugin, args, "a.wav").exitCode, 0);
    for (const char* extension : {".fxp", ".fxb"}) {
      SCOPED_TRACE(extension);
      const std::string file = path(std::string("state") + extension);
      args = state;
      args.insert(args.end(), {"--save-chunk", file});
      ASSERT_EQ(render(plugin, args, "a.wav").exitCode, 0);
      // A preset file holds the current program: the raw chunk to hold it
      // against is the preset chunk (Brakkum2) or the store (Trommex).
      std::string raw = path("state.chunk");
      // Brakkum2's preset holds one program without its name. With program 0 selected, that is
      // bytes 24 to 359 of the raw bank, the values of record 0.
      if (std::string(extension) == ".fxp" && std::string(plugin) == BRAKKUM2_PATH) {
        const std::vector<uint8_t> bank = readBytes(raw);
        render_test::writeBytes(path("preset.chunk"), std::vector<uint8_t>(bank.begin() + 24, bank.begin() + 360));
        raw = path("preset.chunk");
      }
      // Cleared before each run, so that no files from the previous extension are left to compare.
      fs::remove_all(path("raw.lv2"));
      fs::remove_all(path("file.lv2"));
      const RunResult fromRaw =
          plugin_test::runTool(CHUNK2LV2_PATH, {"--name", "Soft", "--uri-base", "urn:t:", raw, path("raw.lv2")}, dir);
      ASSERT_EQ(fromRaw.exitCode, 0) << fromRaw.err;
      const RunResult fromFile =
          plugin_test::runTool(CHUNK2LV2_PATH, {"--name", "Soft", "--uri-base", "urn:t:", file, path("file.lv2")}, dir);
      ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
      size_t files = 0;
      // Each file in raw.lv2 is compared with the file of the same name in file.lv2. A file found
      // only in file.lv2 is not checked.
      for (const auto& entry : fs::directory_iterator(path("raw.lv2"))) {
        ++files;
        EXPECT_EQ(readBytes((fs::path(path("file.lv2")) / entry.path().filename()).string()), readBytes(entry.path()))
            << entry.path().filename();
      }
      // At least two files, so that an output holding almost nothing does not pass.
      EXPECT_GE(files, 2u);
    }
  }
  // A file of another plug-in is refused.
  render_test::writeBytes(path("other.fxp"), chunkPreset(0x12345678, "X", std::vector<uint8_t>(448, 0), 112));
  const RunResult other = plugin_test::runTool(CHUNK2LV2_PATH, {path("other.fxp"), path("other.lv2")}, dir);
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_NE(other.err.find("made for another plug-in (ID 0x12345678), not Trommex or Brakkum2"), std::string::npos)
      << other.err;
}
#endif

}  // namespace
