// The editions agree on what a user sees: the same stored values, loaded as
// the same state into the VST 2.4, VST3 and CLAP editions of each plug-in,
// show the same texts (trunc(value x 100) for a value, the choice's name
// for a choice; VST 2.4 Brakkum2 keeps its own specified text) and offer
// the same steps. One table of values, run over every plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "InstrumentCatalogue.h"
#include "InstrumentHostFactory.h"

namespace {

struct Plugin {
  const char* name;
  std::string vst2;
  std::string vst3;
  std::string clap;
};

std::vector<Plugin> plugins() {
  return {{"Trommex", TROMMEX_VST, VST3_DIR "/Trommex.vst3", CLAP_DIR "/Trommex.clap"},
          {"TrommexFixed", TROMMEX_FIXED_VST, VST3_DIR "/TrommexFixed.vst3", CLAP_DIR "/TrommexFixed.clap"},
          {"Brakkum2", BRAKKUM2_VST, VST3_DIR "/Brakkum2.vst3", CLAP_DIR "/Brakkum2.clap"}};
}

// Values every slot takes in turn: the ends, between, and each of Trommex's
// filter choices with a value inside its band.
constexpr float kValues[] = {0.0f, 0.005f, 0.16f, 0.1f, 0.15f, 0.2f, 0.3f, 0.39f, 0.5f, 0.999f, 1.0f};

// What every edition shows for `value` in `slot`, by the instrument's rule.
std::string expectedText(const ParameterSlot& slot, float value) {
  if (slot.choiceCount == 0) return std::to_string(static_cast<int>(value * 100.0f));
  const int choice = slot.selectedChoice(value);
  return choice >= 0 ? slot.choices[choice].label : "";
}

// The state of `description` holding `value` in every parameter of slot
// `slot` (the defaults elsewhere), as the VST 2.4 build saves it.
std::vector<uint8_t> stateWith(InstrumentHost& vst2, int32_t slot, float value) {
  const InstrumentDescription& d =
      *InstrumentCatalogue::byVst2(std::stoi(vst2.identity(), nullptr, 16), vst2.parameterCount());
  for (int32_t k = slot; k < d.parameterCount(); k += d.slotsPerVoice) vst2.setParameter(k, value);
  std::vector<uint8_t> state;
  std::string error;
  EXPECT_TRUE(vst2.getState(state, error)) << error;
  return state;
}

void PrintTo(const Plugin& plugin, std::ostream* out) {
  *out << plugin.name;
}

class EditionsAgree : public testing::TestWithParam<Plugin> {};

// Both modern editions list the program parameter first (Brakkum2), so hosts
// restore the program before its values; neither lists one for Trommex.
TEST_P(EditionsAgree, ProgramParameterInTheSamePlace) {
  const Plugin& plugin = GetParam();
  std::string error;
  auto vst3 = InstrumentHostFactory::open(plugin.vst3, 44100.0, 512, error);
  ASSERT_TRUE(vst3) << error;
  auto clap = InstrumentHostFactory::open(plugin.clap, 44100.0, 512, error);
  ASSERT_TRUE(clap) << error;
  const int32_t expected = InstrumentCatalogue::byName(plugin.name)->programCount > 1 ? 0 : -1;
  EXPECT_EQ(vst3->programParameterPosition(), expected);
  EXPECT_EQ(clap->programParameterPosition(), expected);
}

TEST_P(EditionsAgree, SameTextsAndStepsForTheSameValues) {
  const Plugin& plugin = GetParam();
  std::string error;
  auto vst2 = InstrumentHostFactory::open(plugin.vst2, 44100.0, 512, error);
  ASSERT_TRUE(vst2) << error;
  auto vst3 = InstrumentHostFactory::open(plugin.vst3, 44100.0, 512, error);
  ASSERT_TRUE(vst3) << error;
  auto clap = InstrumentHostFactory::open(plugin.clap, 44100.0, 512, error);
  ASSERT_TRUE(clap) << error;
  const InstrumentDescription* d = InstrumentCatalogue::byName(plugin.name);
  ASSERT_TRUE(d);
  ASSERT_EQ(vst3->parameterCount(), d->parameterCount());
  ASSERT_EQ(clap->parameterCount(), d->parameterCount());
  const bool vst2ShowsValues = d->caption(0) != std::string("LVL1");  // Brakkum2's VST 2.4 texts are its own

  for (int32_t slot = 0; slot < d->slotsPerVoice; ++slot) {
    const ParameterSlot& s = d->slots[slot];
    for (int32_t k = slot; k < d->parameterCount(); k += d->slotsPerVoice) {
      const int32_t steps = s.choiceCount > 0 ? s.choiceCount - 1 : 0;
      EXPECT_EQ(vst3->parameterSteps(k), steps) << "VST3 parameter " << k;
      EXPECT_EQ(clap->parameterSteps(k), steps) << "CLAP parameter " << k;
    }
    for (float value : kValues) {
      const std::vector<uint8_t> state = stateWith(*vst2, slot, value);
      ASSERT_TRUE(vst3->setState(state, error)) << error;
      ASSERT_TRUE(clap->setState(state, error)) << error;
      const std::string expected = expectedText(s, value);
      if (expected.empty()) continue;  // a value that selects no choice keeps the old one
      for (int32_t k = slot; k < d->parameterCount(); k += d->slotsPerVoice) {
        SCOPED_TRACE(std::string(plugin.name) + " parameter " + std::to_string(k) + " = " + std::to_string(value));
        EXPECT_EQ(vst3->parameterText(k), expected);
        EXPECT_EQ(clap->parameterText(k), expected);
        if (vst2ShowsValues && s.choiceCount == 0) {
          EXPECT_EQ(vst2->parameterText(k), expected);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, EditionsAgree, testing::ValuesIn(plugins()),
                         [](const testing::TestParamInfo<Plugin>& info) { return std::string(info.param.name); });

}  // namespace
