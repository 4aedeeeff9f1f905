// The text pieces of each file format on names as they come from hosts and
// users: UTF-8, Windows-1252 bytes (a .fxp saved on Windows), mixtures,
// control characters, and the characters each format gives a meaning.
#include <gtest/gtest.h>

#include <string>

#include "FileNameText.h"
#include "SfzText.h"
#include "TextBytes.h"
#include "TurtleText.h"
#include "XmlText.h"

namespace {

// Each case gives raw bytes and the two expected outputs. Valid UTF-8 passes through. Anything
// else is read byte by byte as Windows-1252, so a cut-short lead byte, an overlong slash and a
// surrogate in UTF-8 form each come out as the UTF-8 of their single bytes. Bytes that
// Windows-1252 leaves undefined vanish. C0 and C1 controls, DEL, zero bytes, U+FFFE and U+FFFF are
// dropped in both modes.
TEST(TextFormatsTest, AnyBytesBecomeUtf8WithoutControlCharacters) {
  const struct {
    const char* what;
    std::string bytes;
    std::string oneLine;
    std::string multiLine;
  } cases[] = {
      {"ASCII", "Deep Kick 2", "Deep Kick 2", "Deep Kick 2"},
      {"UTF-8 passes", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x81", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x81",
       "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x81"},
      {"Windows-1252 e acute", "Caf\xE9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Windows-1252 quotes and euro", "\x93Goa\x94 \x80", "\xE2\x80\x9CGoa\xE2\x80\x9D \xE2\x82\xAC",
       "\xE2\x80\x9CGoa\xE2\x80\x9D \xE2\x82\xAC"},
      {"bytes Windows-1252 leaves undefined",
       "a\x81\x8D\x8F\x90\x9D"
       "b",
       "ab", "ab"},
      {"a UTF-8 lead byte cut short", "Caf\xC3", "Caf\xC3\x83", "Caf\xC3\x83"},
      {"an overlong slash",
       "a\xC0\xAF"
       "b",
       "a\xC3\x80\xC2\xAF"
       "b",
       "a\xC3\x80\xC2\xAF"
       "b"},
      {"a surrogate in UTF-8 form", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"carriage return, line feed, tab, bell, DEL",
       "Line\rBreak\nTab\tBell\x07\x7F"
       "end",
       "LineBreakTabBellend", "Line\nBreak\nTabBellend"},
      {"CR LF is one line break", "a\r\nb", "ab", "a\nb"},
      {"C1 controls in UTF-8 form",
       "a\xC2\x85\xC2\x9F"
       "b",
       "ab", "ab"},
      {"a zero byte", std::string("a\0b", 3), "ab", "ab"},
      {"U+FFFE and U+FFFF",
       "a\xEF\xBF\xBE\xEF\xBF\xBF"
       "b",
       "ab", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextBytes::utf8(c.bytes), c.oneLine);
    // Without a second argument the text is treated as one line and every line break goes.
    // Multi-line mode turns CR, LF and CR LF each into a single LF, so "a\r\nb" keeps one break,
    // not two.
    EXPECT_EQ(TextBytes::utf8(c.bytes, TextBytes::Lines::multiLine), c.multiLine);
  }
}

// Every column starts from the same name, so all of them share the conversion to UTF-8 before each
// format's own quoting. Turtle literals backslash-escape quote and backslash. IRIs percent-encode
// the UTF-8 bytes of space, quote, backslash, angle brackets, braces, pipe, caret and backtick.
// XML writes entities. SFZ values turn =, space, < and > into underscores.
TEST(TextFormatsTest, EachFormatQuotesWhatItGivesAMeaning) {
  const struct {
    const char* what;
    std::string name;
    std::string turtleLiteral;
    std::string turtleIri;
    std::string xml;
    std::string sfzValue;
    std::string fileName;
  } cases[] = {
      {"plain", "Soft", "\"Soft\"", "<Soft>", "Soft", "Soft", "Soft"},
      {"quotes and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "<a%22b%5Cc>", "a&quot;b\\c", "a\"b\\c", "a_b_c"},
      {"markup", "<&>'", "\"<&>'\"", "<%3C&%3E'>", "&lt;&amp;&gt;&apos;", "_&_'", "_&_'"},
      {"spaces and IRI punctuation", "urn:my presets{x}|^`", "\"urn:my presets{x}|^`\"",
       "<urn:my%20presets%7Bx%7D%7C%5E%60>", "urn:my presets{x}|^`", "urn:my_presets{x}|^`", "urn_my-presets{x}_^`"},
      {"Windows-1252", "Caf\xE9", "\"Caf\xC3\xA9\"", "<Caf%C3%A9>", "Caf\xC3\xA9", "Caf\xC3\xA9", "Caf_"},
      {"line breaks", "a\r\nb", "\"ab\"", "<ab>", "ab", "ab", "ab"},
      {"SFZ's own characters", "k=1 <region>", "\"k=1 <region>\"", "<k=1%20%3Cregion%3E>", "k=1 &lt;region&gt;",
       "k_1__region_", "k=1-_region_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TurtleText::literal(c.name), c.turtleLiteral);
    EXPECT_EQ(TurtleText::iri(c.name), c.turtleIri);
    EXPECT_EQ(XmlText::escaped(c.name), c.xml);
    EXPECT_EQ(SfzText::value(c.name), c.sfzValue);
    // A file name maps each non-ASCII character, not each byte, to one underscore, so the two
    // UTF-8 bytes of the converted é give the single underscore in "Caf_".
    EXPECT_EQ(FileNameText::safe(c.name, 64, "kit"), c.fileName);
  }
  // Multi-line text: Turtle and XML keep its line breaks, SFZ comments each
  // line.
  EXPECT_EQ(TurtleText::literal("a\r\nb\"", TextBytes::Lines::multiLine), "\"a\\nb\\\"\"");
  EXPECT_EQ(XmlText::escaped("a\r\nb<", TextBytes::Lines::multiLine), "a\nb&lt;");
  // The Windows-1252 byte is converted as in names, and each line gets "// " before it and a LF
  // after it.
  EXPECT_EQ(SfzText::comment("From: Caf\xE9\r\n--set 3=0.5"), "// From: Caf\xC3\xA9\n// --set 3=0.5\n");
}

TEST(TextFormatsTest, FileNamesAreSafeOnEveryFileSystem) {
  const struct {
    std::string text;
    std::string name;
  } cases[] = {
      {"Brakkum2 Soft", "Brakkum2-Soft"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there\x7F", "tabhere"},
      {"D\xC3\xA9j\xC3\xA0 vu", "D_j_-vu"},
      {"D\xE9j\xE0 vu", "D_j_-vu"},
      {"..hidden", "hidden"},
      {"trailing dots...", "trailing-dots"},
      {"", "kit"},
      {"\r\n\x01", "kit"},
      {"CON", "CON_"},
      {"nul.txt", "nul.txt_"},
      {"com7", "com7_"},
      {"COM0", "COM0"},
      {std::string(80, 'x'), std::string(64, 'x')},
      {std::string(63, 'x') + ".y", std::string(63, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The 64-character cut comes before trailing dots are stripped. For example, 63 x's plus ".y"
    // is 65 characters; the cut leaves 63 x's and a dot, and the dot then goes.
    EXPECT_EQ(FileNameText::safe(c.text, 64, "kit"), c.name);
  }
}

}  // namespace
