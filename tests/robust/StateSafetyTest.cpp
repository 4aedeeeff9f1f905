// A chunk saved from one instance and loaded into a fresh one brings back
// every parameter bit for bit (and Brakkum2's program names) and the same
// sound; and the chunk a fixed session saves is the same bytes on every
// target (the Windows build's test holds its DLLs to the same fixture).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChunkSession.h"
#include "RobustPlugins.h"

namespace robust {
namespace {

constexpr int kBlock = 256;

// Every note number at once, so each voice plays whatever note it answers.
std::vector<MidiMessage> everyNote() {
  std::vector<MidiMessage> notes;
  for (int n = 0; n < 128; ++n) notes.push_back({n, 0x90, static_cast<uint8_t>(n), static_cast<uint8_t>(1 + n % 127)});
  return notes;
}

class StateSafetyTest : public testing::TestWithParam<PluginUnderTest> {};

TEST_P(StateSafetyTest, AFreshInstanceLoadsEveryBitAndTheSoundFromAChunk) {
  const PluginUnderTest& plugin = GetParam();
  auto saved = startPlugin(plugin);
  ASSERT_TRUE(saved->isOpen());
  playSession(*saved);
  const int program = plugin.numPrograms - 1;
  const std::vector<uint8_t> bank = saved->getChunk(false);
  const std::vector<uint8_t> preset = saved->getChunk(true);
  ASSERT_EQ(static_cast<int>(bank.size()), plugin.bankBytes);
  ASSERT_EQ(static_cast<int>(preset.size()), plugin.presetBytes);

  auto loaded = startPlugin(plugin);
  ASSERT_EQ(loaded->setChunk(bank, false), plugin.bankBytes);
  EXPECT_EQ(loaded->getChunk(false), bank);
  for (int p = 0; p < plugin.numPrograms; ++p) {
    SCOPED_TRACE(testing::Message() << "program " << p);
    saved->setProgram(p);
    loaded->setProgram(p);
    EXPECT_EQ(parameterBits(*loaded, plugin.numParams), parameterBits(*saved, plugin.numParams));
    if (plugin.numPrograms > 1) {
      EXPECT_EQ(loaded->programName(), sessionProgramName(p));
    }
  }
  saved->setProgram(program);
  loaded->setProgram(program);
  EXPECT_TRUE(render(*loaded, 40, kBlock, everyNote()).sameBits(render(*saved, 40, kBlock, everyNote())));

  if (plugin.numPrograms > 1) {
    // The preset form: the values land in whatever program is current, the
    // name there stays.
    auto other = startPlugin(plugin);
    other->setProgram(1);
    const std::string name = other->programName();
    ASSERT_EQ(other->setChunk(preset, true), plugin.presetBytes);
    saved->setProgram(program);
    EXPECT_EQ(parameterBits(*other, plugin.numParams), parameterBits(*saved, plugin.numParams));
    EXPECT_EQ(other->programName(), name);
  }
}

TEST_P(StateSafetyTest, TheSessionChunkIsTheSameBytesOnEveryTarget) {
  const PluginUnderTest& plugin = GetParam();
  const std::string fixture = std::string(ROBUST_DATA_DIR) + "/" + plugin.name + ".chunk";
  auto host = startPlugin(plugin);
  ASSERT_TRUE(host->isOpen());
  playSession(*host);
  const std::vector<uint8_t> chunk = host->getChunk(false);
  if (std::getenv("ROBUST_WRITE_FIXTURES")) {
    FILE* file = std::fopen(fixture.c_str(), "wb");
    ASSERT_NE(file, nullptr) << fixture;
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    std::fclose(file);
  }
  EXPECT_EQ(chunk, readFile(fixture)) << fixture;

  // The fixture itself loads into a fresh instance as the session's values.
  auto fresh = startPlugin(plugin);
  ASSERT_EQ(fresh->setChunk(readFile(fixture), false), plugin.bankBytes);
  const SessionLayout layout = sessionLayout(*fresh->effect());
  for (int p = 0; p < plugin.numPrograms; ++p) {
    fresh->setProgram(p);
    for (int k = 0; k < plugin.numParams; ++k)
      ASSERT_EQ(bitsOf(fresh->getParameter(k)), bitsOf(sessionValue(layout, p, k))) << "program " << p << " k " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, StateSafetyTest, testing::ValuesIn(allPlugins()), pluginName);

}  // namespace
}  // namespace robust
