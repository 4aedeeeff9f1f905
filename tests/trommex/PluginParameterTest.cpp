// What the plug-in shows the host for a parameter: the value box number and
// the slot names.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "TrommexTestSupport.h"

using namespace trommex_test;

namespace {

TEST(PluginParameters, DisplayIsTheValueTimesHundredTruncated) {
  struct Case {
    float value;
    const char* text;
  };
  // Values beyond 0 to 1 are held at the range's ends where they enter.
  const Case cases[] = {{0.0f, "0"},    {0.445001f, "44"}, {0.999999f, "99"}, {1.0f, "100"},
                        {0.365f, "36"}, {-0.005f, "0"},    {-0.5f, "0"},      {123456.7f, "100"},
                        {1e7f, "100"},  {-1e9f, "0"},      {1e30f, "100"}};
  for (const Case& c : cases) {
    DrumPlugin plugin(nullptr);
    plugin.setParameter(3, c.value);
    char text[16];
    std::memset(text, '#', sizeof(text));
    plugin.getParameterDisplay(3, text);
    EXPECT_EQ(std::string(text), c.text) << "value " << c.value;
    EXPECT_EQ(text[9], '#');
  }
  // NaN is refused, so the display keeps showing the default.
  DrumPlugin plugin(nullptr);
  char text[16] = "untouched";
  char defaultText[16] = "";
  plugin.getParameterDisplay(3, defaultText);
  plugin.setParameter(3, std::numeric_limits<float>::quiet_NaN());
  plugin.getParameterDisplay(3, text);
  EXPECT_EQ(std::string(text), defaultText);
  // Outside the parameter range the value reads as 0.
  plugin.getParameterDisplay(-1, text);
  EXPECT_EQ(std::string(text), "0");
  plugin.getParameterDisplay(trommex::kNumParams, text);
  EXPECT_EQ(std::string(text), "0");
}

TEST(PluginParameters, NameOfANegativeIndexWritesNothing) {
  DrumPlugin plugin(nullptr);
  for (int index : {-1, -14, -1000}) {
    char text[16] = "untouched";
    plugin.getParameterName(index, text);
    EXPECT_EQ(std::string(text), "untouched") << "index " << index;
  }
  char text[16] = "untouched";
  plugin.getParameterName(kSlotsPerVoice + 3, text);
  EXPECT_EQ(std::string(text), "Release");
  plugin.getParameterName(trommex::kNumParams - 1, text);
  EXPECT_EQ(std::string(text), trommex::kFixedNote ? "Vol" : "Note");
}

}  // namespace
