// FxFile in the process: every kind written and read back field for field,
// and the byte layout of a written preset against the format's offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FxFile.h"

namespace {

// Reads the four bytes from at to at + 3 as one word, most significant byte first. For example, 00
// 00 00 38 at offset 4 gives 56. The caller keeps at + 3 inside the vector.
uint32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Copies each float's bits into a uint32_t with memcpy, so that values are compared bit for bit.
// Comparing the floats themselves would fail for every NaN and would count -0.0f and 0.0f as
// equal.
std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    bits.push_back(word);
  }
  return bits;
}

// Builds a parameter-list program from a name and values only; opaque, chunk and paramCount keep
// the defaults of FxFile::Program.
FxFile::Program valuesProgram(const std::string& name, std::vector<float> values) {
  FxFile::Program program;
  program.name = name;
  program.values = std::move(values);
  return program;
}

// Builds an opaque program whose parameter count is given apart from the chunk, because the
// chunk's size does not decide it: the five-byte chunk below declares 84 parameters.
FxFile::Program chunkProgram(const std::string& name, std::vector<uint8_t> chunk, int32_t params) {
  FxFile::Program program;
  program.name = name;
  program.opaque = true;
  program.chunk = std::move(chunk);
  program.paramCount = params;
  return program;
}

// Each case is written with bytes(), checked for its byteSize and magic, parsed back, compared
// field by field, and written once more to see that the bytes repeat.
TEST(FxFileTest, EveryKindReadsBackAsWritten) {
  // Values that a text or a rounding step would change: negative zero, a
  // denormal, the largest float, a NaN with a payload.
  float nanWithPayload = 0.0f;
  // Setting the bits through memcpy gives a NaN with a chosen payload, which no float literal can
  // express.
  const uint32_t nanBits = 0x7FC01234;
  std::memcpy(&nanWithPayload, &nanBits, 4);
  const std::vector<float> odd = {-0.0f, 1e-40f, 3.4028235e38f, nanWithPayload, 0.1f};

  // Only version 2 carries current; version 1 reads back as -1, which is why the version 1 cases
  // pass -1. Only the bankChunk kind uses chunk, and only the kinds that are not bankChunk use
  // programs.
  struct Case {
    const char* what;
    FxFile::Kind kind;
    int32_t version;
    int32_t current;
    std::vector<FxFile::Program> programs;
    std::vector<uint8_t> chunk;
  } cases[] = {
      {"parameter list", FxFile::Kind::preset, 1, -1, {valuesProgram("Kick Soft", odd)}, {}},
      {"empty parameter list", FxFile::Kind::preset, 1, -1, {valuesProgram("", {})}, {}},
      {"program chunk", FxFile::Kind::presetChunk, 1, -1, {chunkProgram("Deep", {1, 2, 3, 0, 255}, 84)}, {}},
      {"bank of lists v1",
       FxFile::Kind::bank,
       1,
       -1,
       {valuesProgram("A", odd), valuesProgram("B", {0.5f}), valuesProgram("C", {})},
       {}},
      {"bank of lists v2", FxFile::Kind::bank, 2, 1, {valuesProgram("A", {0.25f}), valuesProgram("B", {0.75f})}, {}},
      {"bank of program chunks", FxFile::Kind::bank, 2, 0, {chunkProgram("X", {9, 8}, 2)}, {}},
      {"bank chunk v2", FxFile::Kind::bankChunk, 2, 3, {}, std::vector<uint8_t>(1440, 0xA5)},
      {"bank chunk v1", FxFile::Kind::bankChunk, 1, -1, {}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxFile file;
    file.kind = c.kind;
    file.version = c.version;
    file.fxID = 0x4756424B;
    file.fxVersion = 1000;
    file.currentProgram = c.current;
    file.programs = c.programs;
    file.chunk = c.chunk;
    // Set for every case but compared only for bankChunk, which is the only kind whose read-back
    // value is checked below.
    file.bankPrograms = 4;
    const std::vector<uint8_t> bytes = file.bytes();
    // byteSize counts every byte after itself.
    ASSERT_GE(bytes.size(), 8u);
    // The 8 bytes not counted are the 'CcnK' tag and byteSize itself.
    EXPECT_EQ(bigEndianAt(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 8, 4), FxFile::magicOf(c.kind));

    FxFile back;
    std::string error;
    ASSERT_TRUE(back.parse(bytes, error)) << error;
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_EQ(back.version, c.version);
    EXPECT_EQ(back.fxID, 0x4756424B);
    EXPECT_EQ(back.fxVersion, 1000);
    // Version 1 has no current-program field, so it must parse as -1 whatever was set.
    EXPECT_EQ(back.currentProgram, c.version == 2 ? c.current : -1);
    EXPECT_EQ(back.chunk, c.chunk);
    if (c.kind == FxFile::Kind::bankChunk) {
      EXPECT_EQ(back.bankPrograms, 4);
    }
    // ASSERT rather than EXPECT, so that the loop below never indexes back.programs past its end.
    ASSERT_EQ(back.programs.size(), c.programs.size());
    for (size_t p = 0; p < c.programs.size(); ++p) {
      EXPECT_EQ(back.programs[p].name, c.programs[p].name);
      EXPECT_EQ(back.programs[p].opaque, c.programs[p].opaque);
      EXPECT_EQ(back.programs[p].chunk, c.programs[p].chunk);
      // Bit for bit, NaN payload included.
      EXPECT_EQ(bitsOf(back.programs[p].values), bitsOf(c.programs[p].values));
      // paramCount is compared only for opaque programs, the only ones chunkProgram gives one.
      if (c.programs[p].opaque) {
        EXPECT_EQ(back.programs[p].paramCount, c.programs[p].paramCount);
      }
    }
    // Written again, the same bytes.
    EXPECT_EQ(back.bytes(), bytes);
  }
}

// The file is 8 bytes of 'CcnK' and byteSize, then 48 bytes of kind, version, fxID, fxVersion,
// numParams and the 28-byte name, then 4 bytes per value.
TEST(FxFileTest, PresetFieldsSitAtTheirOffsets) {
  FxFile file;
  file.kind = FxFile::Kind::preset;
  file.fxID = 0x0053696E;
  file.fxVersion = 7;
  // Longer than the 28-byte field: cut to 27 characters and a zero.
  file.programs = {valuesProgram("A name that is far too long for the field", {1.0f, -2.0f})};
  const std::vector<uint8_t> bytes = file.bytes();
  // The header is 56 bytes and the two values are 8, so the file is 64 bytes long and byteSize is
  // 56.
  ASSERT_EQ(bytes.size(), 56u + 8u);
  EXPECT_EQ(bigEndianAt(bytes, 0), 0x43636E4Bu);  // 'CcnK'
  EXPECT_EQ(bigEndianAt(bytes, 4), 56u);
  EXPECT_EQ(bigEndianAt(bytes, 8), 0x4678436Bu);  // 'FxCk'
  // The version was not set on file, and it is written as 1.
  EXPECT_EQ(bigEndianAt(bytes, 12), 1u);
  EXPECT_EQ(bigEndianAt(bytes, 16), 0x0053696Eu);
  EXPECT_EQ(bigEndianAt(bytes, 20), 7u);
  // numParams counts the values, here 2.
  EXPECT_EQ(bigEndianAt(bytes, 24), 2u);
  // Building a std::string from a char pointer reads up to the first zero byte, so the check sees
  // exactly the characters that were kept.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 28), "A name that is far too long");
  // Byte 55 is 28 + 27, the last byte of the name field, which holds the terminating zero.
  EXPECT_EQ(bytes[55], 0);
  // The values follow the name as big-endian float bits.
  EXPECT_EQ(bigEndianAt(bytes, 56), 0x3F800000u);  // 1.0f
  EXPECT_EQ(bigEndianAt(bytes, 60), 0xC0000000u);  // -2.0f
}

}  // namespace
