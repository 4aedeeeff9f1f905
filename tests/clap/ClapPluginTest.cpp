// What a host reads of each CLAP plug-in (descriptor, ports, parameters and
// their texts), its state against the VST 2.4 chunk both ways, and a host
// that offers no extension at all.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "ClapEditions.h"

namespace {

using clap_test::Edition;

// Each test builds its own instances through the clap_test and lv2_test helpers, so the fixture
// holds no state and only carries the edition.
class ClapEdition : public testing::TestWithParam<Edition> {};

// Used as the instantiation's name generator, so each edition's name must be a valid test-name
// suffix and differ from the others.
std::string editionName(const testing::TestParamInfo<Edition>& info) {
  return info.param.name;
}

TEST_P(ClapEdition, DescriptorAndPortsAreThoseOfADrumInstrument) {
  const Edition& edition = GetParam();
  auto clap = clap_test::loadClap(edition, 44100, 512);
  const clap::PluginDescriptor* desc = clap->descriptor();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(clap->identity(), clap_test::clapId(edition));
  EXPECT_STREQ(desc->name, edition.name);
  std::vector<std::string> features;
  // The features array ends at a null pointer; the vector comparison below also fixes the order in
  // which the features are listed.
  for (const char* const* f = desc->features; *f; ++f) features.push_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"instrument", "drum", "synthesizer", "stereo"}));

  const clap::Plugin* plugin = clap->plugin();
  const auto* audio = static_cast<const clap::PluginAudioPorts*>(plugin->getExtension(plugin, clap::kExtAudioPorts));
  ASSERT_NE(audio, nullptr);
  // The first call asks for input ports: an instrument takes no audio in.
  EXPECT_EQ(audio->count(plugin, true), 0u);
  // The main pair, a pair per voice, the reverb's.
  const bool reverb = edition.parameters == 84;
  const uint32_t voices = static_cast<uint32_t>(edition.parameters / edition.slotsPerVoice);
  ASSERT_EQ(audio->count(plugin, false), 1 + voices + (reverb ? 1u : 0u));
  for (uint32_t p = 0; p < audio->count(plugin, false); ++p) {
    clap::AudioPortInfo port{};
    ASSERT_TRUE(audio->get(plugin, p, false, &port));
    EXPECT_EQ(port.id, p);
    EXPECT_EQ(port.channelCount, 2u);
    EXPECT_STREQ(port.portType, "stereo");
    EXPECT_EQ((port.flags & clap::kAudioPortIsMain) != 0, p == 0);
    // Port 0 is "Output", ports 1 to voices are "Voice p", and any port past the voices (only the
    // reverb's) is "Reverb".
    const std::string name = p == 0 ? "Output" : p > voices ? "Reverb" : "Voice " + std::to_string(p);
    EXPECT_EQ(port.name, name);
  }
  clap::AudioPortInfo past{};
  // The index equal to the count is one past the last port and must be refused.
  EXPECT_FALSE(audio->get(plugin, audio->count(plugin, false), false, &past));

  const auto* notes = static_cast<const clap::PluginNotePorts*>(plugin->getExtension(plugin, clap::kExtNotePorts));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->count(plugin, false), 0u);
  // Exactly one note input, which must take both the CLAP and the MIDI dialect.
  ASSERT_EQ(notes->count(plugin, true), 1u);
  clap::NotePortInfo note{};
  ASSERT_TRUE(notes->get(plugin, 0, true, &note));
  EXPECT_EQ(note.supportedDialects, clap::kDialectClap | clap::kDialectMidi);
  // An unknown extension id must give null, not some other table.
  EXPECT_EQ(plugin->getExtension(plugin, "clap.no-such-extension"), nullptr);
}

TEST_P(ClapEdition, ParametersHaveStableIdsDescriptiveNamesAndTheVstDefaults) {
  const Edition& edition = GetParam();
  auto vst = lv2_test::startVst(edition, 44100.0f, 512);
  auto clap = clap_test::loadClap(edition, 44100, 512);
  ASSERT_EQ(clap->parameterCount(), edition.parameters);
  // The id of parameter k is k itself, and its module is the voice that owns it, counted from 1:
  // with 14 slots per voice, k = 15 belongs to "Voice 2".
  for (int k = 0; k < edition.parameters; ++k) {
    const clap::ParamInfo& info = clap->parameterInfo(k);
    const int voice = k / edition.slotsPerVoice + 1;
    EXPECT_EQ(info.id, static_cast<clap::Id>(k));
    EXPECT_EQ(std::string(info.module), "Voice " + std::to_string(voice));
    // rfind at position 0 is a prefix test: the name must start with "Voice n ".
    EXPECT_EQ(std::string(info.name).rfind("Voice " + std::to_string(voice) + " ", 0), 0u) << info.name;
    // The VST 2.4 value is passed through clapValue before comparing, so default and current value
    // are checked on the CLAP parameter's own scale.
    EXPECT_EQ(info.defaultValue, clap_test::clapValue(edition, k, vst->getParameter(k))) << info.name;
    EXPECT_EQ(clap->parameter(k), clap_test::clapValue(edition, k, vst->getParameter(k))) << info.name;
    // Only the filter slot of each voice is stepped; every other slot is continuous.
    const bool filter = k % edition.slotsPerVoice == edition.filterSlot;
    EXPECT_EQ((info.flags & clap::kParamIsStepped) != 0, filter) << info.name;
    // The filter choices are not automatable, as in the VST 2.4 build.
    EXPECT_EQ((info.flags & clap::kParamIsAutomatable) != 0, vst->canBeAutomated(k)) << info.name;
  }
  // Names as the LV2 edition gives them.
  EXPECT_EQ(clap->parameterName(2 * edition.slotsPerVoice + 8),
            edition.parameters == 84 ? "Voice 3 Cut" : "Voice 3 Noise Release");
  // Lookup by name and by the index written as a number both resolve to the same index.
  EXPECT_EQ(clap->parameterIndex("Voice 2 Pitch"), edition.slotsPerVoice);
  EXPECT_EQ(clap->parameterIndex(std::to_string(edition.slotsPerVoice + 1)), edition.slotsPerVoice + 1);
}

TEST_P(ClapEdition, ValueTextsAreTheEditorsAndReadBack) {
  const Edition& edition = GetParam();
  auto clap = clap_test::loadClap(edition, 44100, 512);
  // 0.316 shows as "31", not "32", so the percentage text drops the fraction instead of rounding
  // it.
  EXPECT_EQ(clap->valueText(0, 0.316), "31");
  EXPECT_EQ(clap->valueText(0, 1.0), "100");
  EXPECT_EQ(clap->valueText(0, 0.0), "0");
  const int filter = edition.filterSlot;
  // The 84-parameter edition's filter has two named choices at 0 and 1; the others have more
  // choices, with "Bn" at 2 and "No" at 3.
  if (edition.parameters == 84) {
    EXPECT_EQ(clap->valueText(filter, 0.0), "Low pass");
    EXPECT_EQ(clap->valueText(filter, 1.0), "High pass");
  } else {
    EXPECT_EQ(clap->valueText(filter, 2.0), "Bn");
    EXPECT_EQ(clap->valueText(filter, 3.0), "No");
  }
  const auto* params =
      static_cast<const clap::PluginParams*>(clap->plugin()->getExtension(clap->plugin(), clap::kExtParams));
  double value = -1.0;
  // textToValue inverts the percentage text: "45" reads back as 0.45.
  ASSERT_TRUE(params->textToValue(clap->plugin(), 0, "45", &value));
  EXPECT_DOUBLE_EQ(value, 0.45);
  // A filter name reads back as its choice index, here 1 in both layouts.
  ASSERT_TRUE(params->textToValue(clap->plugin(), static_cast<clap::Id>(filter),
                                  edition.parameters == 84 ? "High pass" : "Hi", &value));
  EXPECT_EQ(value, 1.0);
  // Text that is not a number and an unknown parameter id are refused, and so is valueToText for
  // the unknown id.
  EXPECT_FALSE(params->textToValue(clap->plugin(), 0, "loud", &value));
  EXPECT_FALSE(params->textToValue(clap->plugin(), 99999, "1", &value));
  char text[8];
  EXPECT_FALSE(params->valueToText(clap->plugin(), 99999, 0.5, text, sizeof(text)));
}

// A state saved by either format loads into the other, byte for byte.
TEST_P(ClapEdition, StateIsTheVstChunkThenTheKitSetup) {
  const Edition& edition = GetParam();
  auto vst = lv2_test::startVst(edition, 44100.0f, 512);
  auto clap = clap_test::loadClap(edition, 44100, 512);
  std::vector<uint8_t> fresh;
  std::string error;
  ASSERT_TRUE(clap->getState(fresh, error)) << error;
  // The chunk, then the kit setup's record.
  const std::vector<uint8_t> freshChunk = vst->getChunk(false);
  // The state must be longer than the bare chunk and begin with it byte for byte; the bytes after
  // it are the kit setup's record.
  ASSERT_GT(fresh.size(), freshChunk.size());
  EXPECT_TRUE(std::equal(freshChunk.begin(), freshChunk.end(), fresh.begin()));

  // Changed in the VST 2.4 build, loaded into the CLAP plug-in.
  vst->setParameter(3, 0.123f);
  // The filter of voice 2 is moved to a choice other than its default, so a stepped value crosses
  // formats too.
  vst->setParameter(edition.slotsPerVoice + edition.filterSlot, edition.otherFilter);
  // Only the 84-parameter edition is given a program change here.
  if (edition.parameters == 84) vst->setProgram(2);
  vst->setParameter(2 * edition.slotsPerVoice + 1, 0.456f);
  const std::vector<uint8_t> chunk = vst->getChunk(false);
  // A bare VST chunk without the kit record is accepted, and the state read back begins with the
  // same bytes.
  ASSERT_TRUE(clap->setState(chunk, error)) << error;
  std::vector<uint8_t> back;
  ASSERT_TRUE(clap->getState(back, error)) << error;
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), back.begin()));
  // Loading the state makes the plug-in ask the host for one parameter rescan.
  EXPECT_EQ(clap->rescans(), 1);

  // And the other way, into a new VST 2.4 instance.
  clap->setParameter(6, 0.25f);
  // The same array serves as both channels of a 64-frame block run after the change and before the
  // state is read.
  float silence[64];
  clap->render({}, silence, silence, 64);
  ASSERT_TRUE(clap->getState(back, error)) << error;
  // Cutting the state to the chunk's length drops the kit record, leaving only what the VST 2.4
  // build reads.
  back.resize(chunk.size());
  auto other = lv2_test::startVst(edition, 44100.0f, 512);
  // setChunk must report that it used every byte it was given.
  ASSERT_EQ(other->setChunk(back, false), static_cast<VstIntPtr>(back.size()));
  EXPECT_EQ(other->getChunk(false), back);
  // Comparing the bit patterns requires 0.25 to arrive exactly, not merely equal after conversion.
  EXPECT_EQ(std::bit_cast<uint32_t>(other->getParameter(6)), std::bit_cast<uint32_t>(0.25f));
}

TEST_P(ClapEdition, DamagedStateIsRefusedAndChangesNothing) {
  const Edition& edition = GetParam();
  auto clap = clap_test::loadClap(edition, 44100, 512);
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(clap->getState(good, error));
  // Each damaged copy is four bytes short, one byte long, NaN in a value, or empty, and each one
  // must be refused.
  std::vector<uint8_t> shorter(good.begin(), good.end() - 4);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  std::vector<uint8_t> nan = good;
  const float notANumber = std::nanf("");
  // The first value of the first (or only) program.
  std::memcpy(nan.data() + (edition.parameters == 84 ? 24 : 0), &notANumber, 4);
  std::vector<uint8_t> empty;
  for (const std::vector<uint8_t>* bad : {&shorter, &longer, &nan, &empty}) EXPECT_FALSE(clap->setState(*bad, error));
  std::vector<uint8_t> after;
  ASSERT_TRUE(clap->getState(after, error));
  // After all four refusals the state is still byte for byte the good one, so a refused load
  // changes nothing.
  EXPECT_EQ(after, good);
}

// A host offering no extension (no params, state, thread-check): the
// plug-in loads, takes values and notes and sounds the same.
TEST_P(ClapEdition, WorksWhenTheHostOffersNoExtension) {
  const Edition& edition = GetParam();
  const lv2_test::Script script = lv2_test::busyScript(edition);
  auto vst = lv2_test::startVst(edition, 44100.0f, 64);
  // The final false gives a host that offers no extension; notes go in the CLAP dialect with
  // 64-frame blocks.
  auto clap = clap_test::loadClap(edition, 44100, 64, ClapInstrumentHost::Dialect::clap, false);
  const lv2_test::Stereo expected = lv2_test::playVst(*vst, script, 64);
  // firstDifference returns -1 when no frame differs between the two renders.
  EXPECT_EQ(lv2_test::firstDifference(expected, clap_test::playClap(edition, *clap, script, 64)), -1);
  if (edition.parameters == 84) {
    std::string error;
    // A program change still works without the host's extensions.
    ASSERT_TRUE(clap->setProgram(3, error));
    EXPECT_EQ(clap->program(), 3);
  }
  // No rescan is counted, since this host offers no params extension through which one could be
  // asked.
  EXPECT_EQ(clap->rescans(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapEdition, testing::ValuesIn(lv2_test::editions()), editionName);

TEST(ClapLoad, ALibraryWithoutTheEntryOrTheIdIsReported) {
  ClapInstrumentHost host;
  std::string error;
  // A VST 2.4 binary has no CLAP entry, and the error must name the missing clap_entry symbol.
  EXPECT_FALSE(host.load(TROMMEX_VST, 44100, 64, error));
  EXPECT_NE(error.find("clap_entry"), std::string::npos) << error;
  host.setPluginId("example.grumvald.nothing");
  // A real CLAP library with an id it does not contain fails with its own message.
  EXPECT_FALSE(host.load(clap_test::clapPath(lv2_test::editions()[0]), 44100, 64, error));
  EXPECT_NE(error.find("no plug-in with the id"), std::string::npos) << error;
}

}  // namespace
