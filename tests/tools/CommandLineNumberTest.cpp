// The one number reader of every command line: the whole argument, plain
// decimal, inside the option's range; everything else refused, never
// wrapped or clamped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "CommandLineNumber.h"

namespace {

TEST(CommandLineNumberTest, WholeNumbers) {
  const struct {
    std::string text;
    bool taken;
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"3", true, 3},
      {"-0", true, 0},
      {"1048576", true, 1048576},
      {"1048577", false, 0},               // past the range
      {"-1", false, 0},                    // below it
      {"abc", false, 0},                   // EditorSnapshot took it as program 0
      {"4294967296", false, 0},            // 2^32: wrapped to 0 through a 32-bit int
      {"4294967299", false, 0},            // wrapped to 3
      {"18446744073709551619", false, 0},  // past 64 bits
      {"", false, 0},
      {" 3", false, 0},
      {"3 ", false, 0},
      {"+3", false, 0},
      {"0x10", false, 0},
      {"3.0", false, 0},
      {"1e3", false, 0},
      {"3abc", false, 0},
      {"-", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    int64_t value = -99;
    EXPECT_EQ(CommandLineNumber::whole(c.text, 0, 1 << 20, value), c.taken);
    EXPECT_EQ(value, c.taken ? c.value : -99);
    int narrow = -99;
    EXPECT_EQ(CommandLineNumber::whole(c.text, 0, 1 << 20, narrow), c.taken);
  }
}

TEST(CommandLineNumberTest, Decimals) {
  const struct {
    std::string text;
    bool taken;
    double value;
  } cases[] = {
      {"0", true, 0.0},    {"0.5", true, 0.5},  {".5", true, 0.5},    {"1", true, 1.0},       {"1e-3", true, 0.001},
      {"-0", true, 0.0},   {"-0.0", true, 0.0}, {"1.0001", false, 0}, {"-0.1", false, 0},     {"nan", false, 0},
      {"NaN", false, 0},   {"inf", false, 0},   {"-inf", false, 0},   {"infinity", false, 0}, {"0x1p-1", false, 0},
      {"", false, 0},      {" 0.5", false, 0},  {"0.5 ", false, 0},   {"+0.5", false, 0},     {"0.5x", false, 0},
      {"1e999", false, 0}, {".", false, 0},     {"0,5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    double value = -99.0;
    EXPECT_EQ(CommandLineNumber::decimal(c.text, 0.0, 1.0, value), c.taken);
    EXPECT_EQ(value, c.taken ? c.value : -99.0);
    if (c.taken) {
      EXPECT_FALSE(std::signbit(value)) << "-0 comes back as 0";
    }
  }
}

}  // namespace
