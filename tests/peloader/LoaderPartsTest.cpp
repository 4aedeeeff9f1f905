// The loader's parts that need no DLL: the heap allocator, the PE header
// checks, code-page conversion and printf-style formatting.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "CodePage.h"
#include "EmulatedHeap.h"
#include "PeError.h"
#include "PeImage.h"
#include "PrintfFormatter.h"
#include "X86Machine.h"

namespace {

// The heap covers 0x1000 bytes starting at 0x1000.
TEST(EmulatedHeapTest, HandsOutAlignedDisjointBlocksAndReusesFreedSpace) {
  EmulatedHeap heap(0x1000, 0x1000);
  const uint32_t a = heap.allocate(10), b = heap.allocate(32), c = heap.allocate(0);
  EXPECT_EQ(a, 0x1000u);
  // 10 rounds up to 16, so b starts at 0x1010; b's 32 bytes then put c at 0x1030.
  EXPECT_EQ(b, 0x1010u) << "10 bytes take one 16-byte granule";
  EXPECT_EQ(c, 0x1030u) << "a zero-byte block is still a distinct block";
  EXPECT_EQ(heap.blockSize(b), 32u);
  // Only the start of a block counts; an address inside a block has no size.
  EXPECT_EQ(heap.blockSize(a + 4), std::nullopt);

  // Freed neighbours merge, so a bigger block fits where two small ones were.
  EXPECT_TRUE(heap.release(a));
  EXPECT_TRUE(heap.release(b));
  // The freed 16 + 32 bytes merge into one 48-byte gap at 0x1000. The live blocks are c and this
  // new one.
  EXPECT_EQ(heap.allocate(48), 0x1000u);
  EXPECT_EQ(heap.liveBlocks(), 2u);
}

TEST(EmulatedHeapTest, RefusesBadReleasesAndReportsExhaustion) {
  EmulatedHeap heap(0x1000, 0x100);
  const uint32_t a = heap.allocate(0x80);
  EXPECT_FALSE(heap.release(a + 16)) << "not the start of a block";
  EXPECT_FALSE(heap.release(0x5000));
  EXPECT_TRUE(heap.release(a));
  EXPECT_FALSE(heap.release(a)) << "freed twice";
  // A request larger than the whole 0x100-byte heap gives 0, while exactly 0x100 fills the heap
  // and leaves no room for 1 more byte.
  EXPECT_EQ(heap.allocate(0x101), 0u);
  EXPECT_NE(heap.allocate(0x100), 0u);
  EXPECT_EQ(heap.allocate(1), 0u) << "full";
}

// A PE header in miniature: DOS stub pointer, signature, COFF header and
// the start of the optional header.
std::vector<uint8_t> header(uint16_t machine, uint16_t magic, uint32_t signature = 0x00004550) {
  std::vector<uint8_t> file(0x200, 0);
  file[0] = 'M';
  file[1] = 'Z';
  const uint32_t peAt = 0x40;
  // Offset 0x3c holds the file offset of the PE signature.
  std::memcpy(&file[0x3c], &peAt, 4);
  // 0x00004550 stored little-endian gives the "PE\0\0" signature.
  std::memcpy(&file[peAt], &signature, 4);
  std::memcpy(&file[peAt + 4], &machine, 2);
  // 0xe0 is the size of a PE32 optional header, so the section table would follow it; this file
  // has no sections.
  const uint16_t optionalSize = 0xe0;
  std::memcpy(&file[peAt + 20], &optionalSize, 2);
  std::memcpy(&file[peAt + 24], &magic, 2);
  const uint32_t sizeOfImage = 0x1000;
  // SizeOfImage is at offset 56 in the optional header.
  std::memcpy(&file[peAt + 24 + 56], &sizeOfImage, 4);
  return file;
}

TEST(PeImageTest, RejectsWhatIsNotAPe32X86Image) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* expected;
  };
  const Case cases[] = {
      {"text", std::vector<uint8_t>(100, 'x'), "no MZ header"},
      {"bad signature", header(0x14c, 0x10b, 0x12345678), "no PE signature"},
      {"x86-64", header(0x8664, 0x20b), "not a 32-bit x86 image"},
      {"PE32+ optional header", header(0x14c, 0x20b), "not a PE32 image"},
  };
  for (const Case& c : cases) {
    try {
      PeImage::fromBytes(c.file, c.name);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const PeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // Machine 0x14c and magic 0x10b with no sections make a valid image.
  EXPECT_NO_THROW(PeImage::fromBytes(header(0x14c, 0x10b), "minimal"));
}

TEST(CodePageTest, ConvertsWindows1252AndUtf8) {
  // 0x80 maps to the euro sign, 0xe9 to é, and the unassigned 0x81 passes through as U+0081.
  EXPECT_EQ(CodePage::decode(CodePage::kAnsi, "\x80\xe9\x81"), u"\u20ac\u00e9\u0081");
  bool usedDefault = true;
  EXPECT_EQ(CodePage::encode(CodePage::kAnsi, u"\u20ac\u00e9", '?', usedDefault), "\x80\xe9");
  EXPECT_FALSE(usedDefault);
  // U+4E2D has no Windows-1252 byte, so the default '#' replaces it and usedDefault is set.
  EXPECT_EQ(CodePage::encode(CodePage::kAnsi, u"a\u4e2d", '#', usedDefault), "a#");
  EXPECT_TRUE(usedDefault);

  const std::string note = "\xf0\x9f\x8e\xb5";  // U+1F3B5, a surrogate pair in UTF-16
  const auto wide = CodePage::decode(CodePage::kUtf8, "\xe2\x82\xac" + note);
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, u"\u20ac\U0001F3B5");
  EXPECT_EQ(CodePage::encode(CodePage::kUtf8, *wide, '?', usedDefault), "\xe2\x82\xac" + note);
  // A lead byte without its continuation byte gives nullopt rather than a partial string.
  EXPECT_EQ(CodePage::decode(CodePage::kUtf8, "\xc3"), std::nullopt) << "truncated sequence";
  EXPECT_EQ(CodePage::decode(CodePage::kUtf8, "\xc3\x28"), std::nullopt) << "bad continuation byte";
  // Code page 0 resolves to the ANSI page, while 932 is not supported.
  EXPECT_EQ(CodePage::resolve(0), CodePage::kAnsi);
  EXPECT_EQ(CodePage::resolve(932), std::nullopt);
}

TEST(PrintfFormatterTest, ReadsArgumentsWithTheWindowsSizes) {
  X86Machine machine;
  const uint32_t text = machine.allocateStatic(8);
  machine.writeString(text, "abc");
  const double pi = 3.14159;
  const uint64_t piBits = std::bit_cast<uint64_t>(pi);
  const uint64_t big = 0x123456789ull;
  // One word per int, long and pointer; two per double and 64-bit integer.
  const std::vector<uint32_t> words = {static_cast<uint32_t>(-42),
                                       255,
                                       text,
                                       static_cast<uint32_t>(piBits),
                                       static_cast<uint32_t>(piBits >> 32),
                                       'Z',
                                       static_cast<uint32_t>(big),
                                       static_cast<uint32_t>(big >> 32),
                                       0x1234,
                                       0,
                                       7,
                                       65535,
                                       0x12345};
  const uint32_t args = machine.allocateStatic(4 * static_cast<uint32_t>(words.size()));
  machine.write(args, words.data(), 4 * words.size());
  // Trace: -42; 255 left-aligned in 4 columns as "ff  "; "abc" padded to 5 columns; pi from two
  // words as 0003.142; 'Z'; two words as 0x123456789 = 4886718345; %p prints 8 hex digits; a null
  // %s prints "(null)"; %% uses no word; %* takes width 7 before 65535; %hu keeps the low 16 bits
  // of 0x12345, giving 0x2345 = 9029.
  EXPECT_EQ(PrintfFormatter(machine, args).format("%d|%-4x|%5s|%08.3f|%c|%I64u|%p|%s|%%|%*d|%hu"),
            "-42|ff  |  abc|0003.142|Z|4886718345|00001234|(null)|%|  65535|9029");
  // %n is refused with a PeError instead of writing through an argument.
  EXPECT_THROW(PrintfFormatter(machine, args).format("%n"), PeError);
}

}  // namespace
