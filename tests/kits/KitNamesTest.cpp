// Kit names in the process: safe on every file system, unique regardless of
// case; velocity layers and their ranges; the instruments' names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "KitNames.h"
#include "KitWriter.h"

namespace {

// Each case pairs a raw kit name with the folder name KitNames::safe must give. Reserved
// characters become underscores, control bytes vanish and spaces become hyphens. A run of
// non-ASCII bytes becomes one underscore, whatever its encoding. Leading and trailing dots go, and
// a name with nothing left becomes "kit". Reserved device names gain an underscore, even with an
// extension, while COM0 and CONSOLE stay as they are. Long names are cut to 64 characters: 63 x's
// plus ".y" is cut to 63 x's and a dot, and that trailing dot goes too.
TEST(KitNamesTest, NamesAreSafeOnEveryFileSystem) {
  const struct {
    std::string text;
    std::string name;
  } cases[] = {
      {"Brakkum2 Soft", "Brakkum2-Soft"},
      {"Brakkum2 DEFAULT", "Brakkum2-DEFAULT"},
      {"Deep", "Deep"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there\x7F", "tabhere"},
      {"D\xC3\xA9j\xC3\xA0 vu", "D_j_-vu"},
      {"D\xE9j\xE0 vu", "D_j_-vu"},
      {"..hidden", "hidden"},
      {"trailing dots...", "trailing-dots"},
      {"", "kit"},
      {"...", "kit"},
      {"CON", "CON_"},
      {"nul.txt", "nul.txt_"},
      {"com7", "com7_"},
      {"LPT1", "LPT1_"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {std::string(80, 'x'), std::string(64, 'x')},
      {std::string(63, 'x') + ".y", std::string(63, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KitNames::safe(c.text), c.name);
  }
}

// The comparison against taken ignores case, and each returned name joins taken. So "Deep" passes
// as it is, "deep" then needs -2 and "DEEP" needs -3. "Hydrogen" clashes with the preloaded
// "hydrogen".
TEST(KitNamesTest, NamesDifferingInCaseOnlyAreMadeUnique) {
  std::set<std::string> taken = {"hydrogen"};
  EXPECT_EQ(KitNames::unique("Deep", taken), "Deep");
  EXPECT_EQ(KitNames::unique("deep", taken), "deep-2");
  EXPECT_EQ(KitNames::unique("DEEP", taken), "DEEP-3");
  EXPECT_EQ(KitNames::unique("Hydrogen", taken), "Hydrogen-2");
  EXPECT_EQ(KitNames::unique("Soft", taken), "Soft");
}

// The expected ranges follow from sorted, deduplicated velocities: each layer runs from one above
// the previous top to its own velocity, and the last layer is stretched to 127. For example, {127,
// 1, 64} gives 1–1, 2–64 and 65–127, and {64, 64, 10} keeps only 10 and 64.
TEST(KitNamesTest, LayersCoverEveryVelocity) {
  const struct {
    std::vector<int> velocities;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {{32, 64, 96, 127}, {{1, 32}, {33, 64}, {65, 96}, {97, 127}}},
      {{127, 1, 64}, {{1, 1}, {2, 64}, {65, 127}}},
      {{100}, {{1, 127}}},
      {{64, 64, 10}, {{1, 10}, {11, 127}}},
  };
  for (const auto& c : cases) {
    const std::vector<KitWriter::Layer> layers = KitWriter::layersFor(c.velocities);
    ASSERT_EQ(layers.size(), c.ranges.size());
    for (size_t i = 0; i < layers.size(); ++i) {
      EXPECT_EQ(layers[i].low, c.ranges[i].first) << i;
      EXPECT_EQ(layers[i].high, c.ranges[i].second) << i;
    }
  }
}

// Notes 35 to 81 carry the General MIDI percussion names, and other notes fall back to "Note n".
// sampleFile pads the note to three digits. noteList writes a run of three or more as "a to b" but
// leaves the pair 45, 46 apart.
TEST(KitNamesTest, InstrumentsAndSamplesAreNamedByNote) {
  EXPECT_EQ(KitNames::instrument(35), "35 Acoustic Bass Drum");
  EXPECT_EQ(KitNames::instrument(36), "36 Bass Drum 1");
  EXPECT_EQ(KitNames::instrument(42), "42 Closed Hi-Hat");
  EXPECT_EQ(KitNames::instrument(81), "81 Open Triangle");
  EXPECT_EQ(KitNames::instrument(34), "Note 34");
  EXPECT_EQ(KitNames::instrument(82), "Note 82");
  EXPECT_EQ(KitNames::sampleFile(5, 127), "n005-v127.wav");
  EXPECT_EQ(KitNames::noteList({36, 38, 40, 41, 42, 45, 46}), "36, 38, 40 to 42, 45, 46");
}

}  // namespace
