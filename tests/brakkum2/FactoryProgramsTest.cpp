// The factory bank, bit for bit: the table in the plug-in against the sound
// designer's list of decimals (data/factory_programs.txt), each parsed to the
// nearest single-precision value.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FactoryPrograms.h"
#include "TestHost.h"

namespace {

struct ListedProgram {
  std::string name;
  float values[84];
};

// Reads "program <n> <name>" lines, each followed by fourteen rows
// "| slot | meaning | v0 | ... | v5 |".
std::vector<ListedProgram> readListedPrograms() {
  std::ifstream file(BRAKKUM2_TEST_DATA "/factory_programs.txt");
  EXPECT_TRUE(file.good()) << "factory program list missing";
  std::vector<ListedProgram> programs;
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.rfind("program ", 0) == 0) {
      std::istringstream words(line.substr(8));
      int index = -1;
      ListedProgram program{};
      words >> index >> program.name;
      EXPECT_EQ(index, static_cast<int>(programs.size()));
      programs.push_back(program);
      rows = 0;
    } else if (!line.empty() && line[0] == '|') {
      std::vector<std::string> cells;
      std::istringstream row(line);
      std::string cell;
      std::getline(row, cell, '|');  // before the first bar
      while (std::getline(row, cell, '|')) cells.push_back(cell);
      // slot, meaning, six voices, and the empty piece after the last bar
      EXPECT_GE(cells.size(), 8u) << line;
      const int slot = std::atoi(cells[0].c_str());
      EXPECT_EQ(slot, rows++) << line;
      for (int voice = 0; voice < 6; ++voice) {
        char* end = nullptr;
        const float value = std::strtof(cells[static_cast<size_t>(2 + voice)].c_str(), &end);
        EXPECT_NE(end, cells[static_cast<size_t>(2 + voice)].c_str()) << line;
        programs.back().values[14 * voice + slot] = value;
      }
    }
  }
  return programs;
}

TEST(FactoryPrograms, EveryValueHasTheListedBits) {
  const auto listed = readListedPrograms();
  ASSERT_EQ(listed.size(), 4u);
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 84; ++k)
      EXPECT_EQ(std::bit_cast<uint32_t>(kFactoryPrograms[p].values[k]),
                std::bit_cast<uint32_t>(listed[static_cast<size_t>(p)].values[k]))
          << "program " << p << " voice " << k / 14 << " slot " << k % 14;
}

TEST(FactoryPrograms, FilterModesAreExactlyZeroOrOne) {
  for (const ProgramRecord& program : kFactoryPrograms)
    for (int v = 0; v < 6; ++v) {
      const uint32_t bits = std::bit_cast<uint32_t>(program.values[14 * v + 7]);
      EXPECT_TRUE(bits == 0u || bits == std::bit_cast<uint32_t>(1.0f)) << program.name << " voice " << v;
    }
}

TEST(FactoryPrograms, NameFieldsByteForByte) {
  const auto listed = readListedPrograms();
  ASSERT_EQ(listed.size(), 4u);
  for (int p = 0; p < 4; ++p) {
    const std::string& name = listed[static_cast<size_t>(p)].name;
    unsigned char expected[24] = {};
    std::memcpy(expected, name.data(), name.size());
    // "DEFAULT" was saved with fill bytes behind its three zeros.
    if (p == 3) std::memset(expected + 10, 0xCD, 14);
    EXPECT_EQ(std::memcmp(kFactoryPrograms[p].name, expected, 24), 0) << name;
  }
}

TEST(FactoryPrograms, ANewInstanceBankChunkIsTheFactoryTable) {
  HostedDrum2 host;
  void* chunk = nullptr;
  ASSERT_EQ(host.dispatch(effGetChunk, 0, 0, &chunk), 1440);
  const auto* bytes = static_cast<const unsigned char*>(chunk);
  EXPECT_EQ(std::memcmp(bytes, kFactoryPrograms, 1440), 0);

  // And against the list directly, value by value at its chunk offset.
  const auto listed = readListedPrograms();
  ASSERT_EQ(listed.size(), 4u);
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 84; ++k) {
      uint32_t stored;
      std::memcpy(&stored, bytes + 360 * p + 24 + 4 * k, 4);
      EXPECT_EQ(stored, std::bit_cast<uint32_t>(listed[static_cast<size_t>(p)].values[k])) << p << "/" << k;
    }
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 3 * 360), "DEFAULT");
  for (int i = 10; i < 24; ++i) EXPECT_EQ(bytes[3 * 360 + i], 0xCD) << i;
}

}  // namespace
