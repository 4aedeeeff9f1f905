// Text formatters, the copy rule for every text handed out, and the
// speaker-arrangement tools.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ProbeEffect.h"

namespace {

// A buffer whose bytes past the written text still show the fill.
struct TextBuffer {
  // 40 bytes leaves room beyond the largest maxLen used here, 16, plus its terminator.
  char bytes[40];
  // Filling with '#' lets a test see whether any byte past the written text was touched.
  TextBuffer() { std::memset(bytes, '#', sizeof(bytes)); }
  // strnlen stops at 40 bytes, so an unterminated buffer is never read past its end; the text runs
  // up to the first zero.
  std::string text() const { return std::string(bytes, strnlen(bytes, sizeof(bytes))); }
};

// The cases expect eight characters of output: 12345.678 is cut to "12345.67", large whole numbers
// keep a trailing dot, and 99999990 shows as 99999992 because that is the nearest float. Positive
// values from 1e8 up and negative values from -1e7 down give "Huge!".
TEST(TextFormat, Float2StringFillsToEightCharacters) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0.000000"},         {3.14159f, "3.141590"},     {-1.5f, "-1.50000"},      {12345.678f, "12345.67"},
      {0.001f, "0.001000"},       {-0.25f, "-0.25000"},       {1234567.0f, "1234567."}, {12345678.0f, "12345678."},
      {-9999999.0f, "-9999999."}, {99999990.0f, "99999992."}, {1e9f, "Huge!"},          {1e8f, "Huge!"},
      {-1e7f, "Huge!"},           {-10000001.0f, "Huge!"},
  };
  BareEffect effect(nullptr);
  for (const Case& c : cases) {
    TextBuffer b;
    // maxLen 16 is wider than every expected text, so any cut comes from the formatter and not
    // from the buffer.
    effect.float2string(c.value, b.bytes, 16);
    EXPECT_EQ(b.text(), c.text) << "value " << c.value;
  }
}

// 99999999 prints in full and 100000000 gives "Huge!"; on the negative side the cases expect even
// INT_MIN to print in full.
TEST(TextFormat, Int2String) {
  struct Case {
    VstInt32 value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {-42, "-42"},
                        {99999999, "99999999"},
                        {100000000, "Huge!"},
                        {INT_MAX, "Huge!"},
                        {-99999999, "-99999999"},
                        {INT_MIN, "-2147483648"}};
  BareEffect effect(nullptr);
  for (const Case& c : cases) {
    TextBuffer b;
    effect.int2string(c.value, b.bytes, 16);
    EXPECT_EQ(b.text(), c.text) << "value " << c.value;
  }
}

TEST(TextFormat, DecibelHertzAndMilliseconds) {
  BareEffect effect(nullptr);  // sampleRate 44100
  struct Case {
    const char* what;
    void (*format)(BareEffect&, float, char*);
    float value;
    const char* text;
  };
  // The cases imply dB2string gives 20·log10(v), so 0.5 gives -6.02 and values at or below zero
  // give "-oo"; Hz2string gives sampleRate / v, so 100 gives 441 and 0 gives 0; ms2string gives v
  // / sampleRate · 1000, so 441 gives 10.
  const Case cases[] = {
      {"dB2string", [](BareEffect& e, float v, char* t) { e.dB2string(v, t, 8); }, 0.0f, "-oo"},
      {"dB2string", [](BareEffect& e, float v, char* t) { e.dB2string(v, t, 8); }, -1.0f, "-oo"},
      {"dB2string", [](BareEffect& e, float v, char* t) { e.dB2string(v, t, 8); }, 1.0f, "0.000000"},
      {"dB2string", [](BareEffect& e, float v, char* t) { e.dB2string(v, t, 8); }, 10.0f, "20.00000"},
      {"dB2string", [](BareEffect& e, float v, char* t) { e.dB2string(v, t, 8); }, 0.5f, "-6.02059"},
      {"Hz2string", [](BareEffect& e, float v, char* t) { e.Hz2string(v, t, 8); }, 0.0f, "0.000000"},
      {"Hz2string", [](BareEffect& e, float v, char* t) { e.Hz2string(v, t, 8); }, 100.0f, "441.0000"},
      {"ms2string", [](BareEffect& e, float v, char* t) { e.ms2string(v, t, 8); }, 441.0f, "10.00000"},
      {"ms2string", [](BareEffect& e, float v, char* t) { e.ms2string(v, t, 8); }, 0.0f, "0.000000"},
  };
  for (const Case& c : cases) {
    TextBuffer b;
    c.format(effect, c.value, b.bytes);
    EXPECT_EQ(b.text(), c.text) << c.what << " " << c.value;
  }
  // At 48000 Hz, 480 samples also give 10 ms, which shows that ms2string reads the current sample
  // rate rather than one fixed at construction.
  effect.setSampleRate(48000.0f);
  TextBuffer b;
  effect.ms2string(480.0f, b.bytes, 8);
  EXPECT_EQ(b.text(), "10.00000");
}

// copyText writes at most maxLen characters and then a zero at index maxLen even when the text is
// shorter, so a destination needs maxLen + 1 bytes.
TEST(TextFormat, CopiesAtMostMaxLenThenAZeroAtMaxLen) {
  BareEffect effect(nullptr);
  {
    TextBuffer b;
    AudioEffect::copyText(b.bytes, "Grumvald Global Entertainment", 8);
    EXPECT_EQ(b.text(), "Grumvald");
    EXPECT_EQ(b.bytes[8], 0);
    EXPECT_EQ(b.bytes[9], '#');
  }
  {
    TextBuffer b;
    AudioEffect::copyText(b.bytes, "Vol", 8);
    EXPECT_EQ(b.text(), "Vol");
    EXPECT_EQ(b.bytes[8], 0);
    EXPECT_EQ(b.bytes[9], '#');
  }
  {
    TextBuffer b;
    // With maxLen 4 the text is cut to "3.14"; the zero lands at index 4 and index 5 keeps its
    // fill.
    effect.float2string(3.14159f, b.bytes, 4);
    EXPECT_EQ(b.text(), "3.14");
    EXPECT_EQ(b.bytes[5], '#');
  }
  {
    TextBuffer b;
    // -123456 is under the "Huge!" limit, so it is cut to three characters rather than replaced.
    effect.int2string(-123456, b.bytes, 3);
    EXPECT_EQ(b.text(), "-12");
    EXPECT_EQ(b.bytes[4], '#');
  }
  {
    TextBuffer b;
    // The "-oo" text follows the same rule and is cut to "-o".
    effect.dB2string(0.0f, b.bytes, 2);
    EXPECT_EQ(b.text(), "-o");
    EXPECT_EQ(b.bytes[3], '#');
  }
  {
    TextBuffer b;
    // With maxLen 0 only the terminator is written, even for a value that would give "Huge!".
    effect.float2string(1e9f, b.bytes, 0);
    EXPECT_EQ(b.bytes[0], 0);
    EXPECT_EQ(b.bytes[1], '#');
  }
}

// Speaker arrangements are allocated by the tools themselves; free what
// they leave behind.
struct ArrangementHolder {
  // Freed with std::free, so this test relies on the tools allocating with the malloc family.
  VstSpeakerArrangement* p = nullptr;
  ~ArrangementHolder() { std::free(p); }
};

TEST(SpeakerArrangement, AllocateGivesAZeroFilledBlockForTheChannels) {
  BareEffect effect(nullptr);
  ArrangementHolder a;
  ASSERT_TRUE(effect.allocateArrangement(&a.p, 3));
  ASSERT_NE(a.p, nullptr);
  EXPECT_EQ(a.p->numChannels, 3);
  EXPECT_EQ(a.p->type, 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(a.p->speakers);
  // Checks every byte, including padding, for all three channels.
  for (size_t i = 0; i < 3 * sizeof(VstSpeakerProperties); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  // Pins the size of one speaker record, on which the byte check above depends.
  EXPECT_EQ(sizeof(VstSpeakerProperties), 112u);

  // Reallocating replaces the block.
  a.p->speakers[0].name[0] = 'L';
  // The name written above must be gone after this call, which shows the block is replaced with a
  // new zero-filled one for the new channel count.
  ASSERT_TRUE(effect.allocateArrangement(&a.p, 1));
  EXPECT_EQ(a.p->numChannels, 1);
  EXPECT_EQ(a.p->speakers[0].name[0], 0);

  // Deallocating sets the pointer to null, and doing it again on the null pointer still succeeds.
  EXPECT_TRUE(effect.deallocateArrangement(&a.p));
  EXPECT_EQ(a.p, nullptr);
  EXPECT_TRUE(effect.deallocateArrangement(&a.p));
}

// Sets every field to a nonzero value and fills the name with no terminator, so a copy that
// skipped a field or copied the name without a limit would show.
VstSpeakerProperties speakerWithLongName(char fill) {
  VstSpeakerProperties s;
  s.azimuth = 0.5f;
  s.elevation = -0.25f;
  s.radius = 2.0f;
  s.reserved = 3.0f;
  std::memset(s.name, fill, sizeof(s.name));  // 64 characters, no terminator
  s.type = 7;
  // Each future byte gets a different value (1, 2, 3, ...), so a shifted or partial copy fails the
  // memcmp.
  for (size_t i = 0; i < sizeof(s.future); ++i) s.future[i] = static_cast<char>(i + 1);
  return s;
}

TEST(SpeakerArrangement, CopySpeakerCopiesEveryFieldAndCutsTheNameAt63) {
  BareEffect effect(nullptr);
  VstSpeakerProperties from = speakerWithLongName('n');
  VstSpeakerProperties to;
  // The 0x7F fill makes any field the copy skips stand out.
  std::memset(&to, 0x7F, sizeof(to));
  ASSERT_TRUE(effect.copySpeaker(&to, &from));
  EXPECT_EQ(to.azimuth, 0.5f);
  EXPECT_EQ(to.elevation, -0.25f);
  EXPECT_EQ(to.radius, 2.0f);
  EXPECT_EQ(to.reserved, 3.0f);
  // Although the source name has no terminator, the copy keeps 63 characters and puts a zero at
  // index 63.
  EXPECT_EQ(std::string(to.name), std::string(63, 'n'));
  EXPECT_EQ(to.name[63], 0);
  EXPECT_EQ(to.type, 7);
  EXPECT_EQ(std::memcmp(to.future, from.future, sizeof(to.future)), 0);

  // A null destination or a null source is refused.
  EXPECT_FALSE(effect.copySpeaker(nullptr, &from));
  EXPECT_FALSE(effect.copySpeaker(&to, nullptr));
}

TEST(SpeakerArrangement, MatchArrangementCopiesTypeAndEverySpeaker) {
  BareEffect effect(nullptr);
  ArrangementHolder source;
  ASSERT_TRUE(effect.allocateArrangement(&source.p, 3));
  source.p->type = 5;
  for (int i = 0; i < 3; ++i) source.p->speakers[i] = speakerWithLongName(static_cast<char>('a' + i));

  ArrangementHolder target;
  ASSERT_TRUE(effect.allocateArrangement(&target.p, 1));
  // The target was allocated for 1 channel, so the match must resize it to the source's 3
  // channels.
  ASSERT_TRUE(effect.matchArrangement(&target.p, source.p));
  EXPECT_EQ(target.p->numChannels, 3);
  EXPECT_EQ(target.p->type, 5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(target.p->speakers[i].name), std::string(63, static_cast<char>('a' + i)));
    EXPECT_EQ(target.p->speakers[i].type, 7);
    EXPECT_EQ(target.p->speakers[i].radius, 2.0f);
  }

  // A failed match with a null source must leave the target's pointer as it was.
  VstSpeakerArrangement* before = target.p;
  EXPECT_FALSE(effect.matchArrangement(&target.p, nullptr));
  EXPECT_EQ(target.p, before);
}

}  // namespace
