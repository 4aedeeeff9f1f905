// The kit setup and the separate outputs through the tools' instrument
// hosts: the VST3 buses, the CLAP ports and the LV2 Multi plug-ins' ports
// are the description's pairs; rendering every pair with the default setup
// gives the stereo render on the main pair and silence elsewhere; voices
// set apart add up to it; a setup set reads back as set, travels in the
// state (VST3, CLAP) and is heard; values out of range are refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "InstrumentCatalogue.h"
#include "InstrumentHostFactory.h"
#include "KitStateBytes.h"

namespace {

// The load block size, in frames; kFrames is 64 of those blocks, 16384 frames, and play renders it
// in calls of four blocks, so 16 calls.
constexpr int32_t kBlock = 256;
constexpr int32_t kFrames = 64 * kBlock;

// lv2Multi opens the same LV2 bundle as the stereo plug-in but asks for the most outputs before
// loading, which selects the bundle's Multi plug-in.
enum class Format { vst3, clap, lv2Multi };

struct Case {
  // The same name finds the description in InstrumentCatalogue and forms the file's base name in
  // pathOf.
  const char* plugin;  // the build's name
  Format format;
};

// Gives the format part of both the printed parameter and the generated test name, so the names
// must stay letters only; "?" covers a value outside the enum.
const char* formatName(Format format) {
  switch (format) {
    case Format::vst3:
      return "Vst3";
    case Format::clap:
      return "Clap";
    case Format::lv2Multi:
      return "Lv2Multi";
  }
  return "?";
}

// Found by googletest through argument-dependent lookup, so a failing case prints as, for example,
// "Brakkum2 Clap" instead of raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.plugin << " " << formatName(c.format);
}

std::string pathOf(const std::string& plugin, Format format) {
  switch (format) {
    case Format::vst3:
      // The directory macros are string literals, so the adjacent "/" joins them at compile time
      // before the std::string is appended.
      return VST3_DIR "/" + plugin + ".vst3";
    case Format::clap:
      return CLAP_DIR "/" + plugin + ".clap";
    case Format::lv2Multi:
      return LV2_DIR "/" + plugin + ".lv2";
  }
  return {};
}

// A loaded host; the LV2 bundle gives its Multi plug-in.
std::unique_ptr<InstrumentHost> open(const std::string& plugin, Format format) {
  std::string error;
  InstrumentHostFactory::Kind kind{};
  const std::string path = pathOf(plugin, format);
  // Failures are recorded with EXPECT, not ASSERT, because ASSERT cannot be used in a function
  // that returns a value; callers assert on the returned pointer.
  EXPECT_TRUE(InstrumentHostFactory::kindOf(path, kind, error)) << error;
  std::unique_ptr<InstrumentHost> host = InstrumentHostFactory::create(kind, error);
  EXPECT_TRUE(host) << error;
  // When the factory gives nothing, null is returned before any call on it, and the caller's
  // ASSERT_TRUE stops the test.
  if (!host) return nullptr;
  // Must come before load, since load is what picks the plug-in inside the bundle.
  if (format == Format::lv2Multi) host->preferMostOutputs();
  EXPECT_TRUE(host->load(path, 44100.0, kBlock, error)) << error;
  return host;
}

// Every channel of a render: 2 per pair, pair 0 first.
using Channels = std::vector<std::vector<float>>;

// The notes each voice answers with the description's defaults.
std::vector<int> voiceNotes(const InstrumentDescription& d) {
  // For each voice, the default of its note slot is at v * slotsPerVoice + noteSlot; with 5 slots
  // per voice and note slot 2, voice 3 reads defaults[17]. A negative noteSlot means no note
  // parameter, and 0.0f is passed instead.
  std::vector<int> notes;
  for (int v = 0; v < d.voices; ++v)
    notes.push_back(d.voiceNote(v, d.noteSlot >= 0 ? d.defaults[v * d.slotsPerVoice + d.noteSlot] : 0.0f));
  return notes;
}

// Every voice's note once, each at a frame of its own, on MIDI channel
// `channel` (0 to 15); rendered in calls of four blocks, through
// renderPairs (every pair) or render (the main pair).
Channels play(InstrumentHost& host, const std::vector<int>& notes, bool everyPair, int channel = 9) {
  // Only the main pair's two channels are allocated when render is used.
  const int32_t pairs = everyPair ? host.outputPairs() : 1;
  Channels out(2 * static_cast<size_t>(pairs), std::vector<float>(kFrames));
  const int32_t call = 4 * kBlock;
  for (int32_t at = 0; at < kFrames; at += call) {
    std::vector<MidiMessage> events;
    for (size_t v = 0; v < notes.size(); ++v) {
      // Voice v starts at frame 311v + 7: voice 0 at 7, voice 4 at 1251, which falls in the second
      // call (1024 to 2047) and is sent at offset 227.
      const auto frame = static_cast<int32_t>(311 * v + 7);
      // Each note is sent only in the call that holds its frame, with the offset counted from that
      // call's start; velocity is 100.
      if (frame >= at && frame < at + call)
        events.push_back({frame - at, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(notes[v]), 100});
    }
    std::vector<float*> channels;
    // The pointers are offset by `at`, so the host writes straight into this call's slice of every
    // output channel.
    for (std::vector<float>& c : out) channels.push_back(c.data() + at);
    if (everyPair)
      host.renderPairs(events, channels.data(), call);
    else
      host.render(events, channels[0], channels[1], call);
  }
  return out;
}

// Exact comparison: any non-zero sample, however small, counts as sound.
bool silent(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

class KitSetupHost : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    description = InstrumentCatalogue::byName(GetParam().plugin);
    ASSERT_NE(description, nullptr);
    host = open(GetParam().plugin, GetParam().format);
    ASSERT_TRUE(host);
  }

  // Reads the host's current setup; on failure the value-initialised Values come back and the
  // failed expectation marks the test.
  KitSetup::Values held(InstrumentHost& from) const {
    KitSetup::Values values{};
    std::string error;
    EXPECT_TRUE(from.kitSetup(values, error)) << error;
    return values;
  }

  // A setup that changes every kind of field the instrument has.
  KitSetup::Values changed() const {
    // Starting from the setup's own defaults keeps every field not touched below valid.
    KitSetup::Values values = KitStateBytes::setupOf(*description)->defaultValues();
    // Channel 10 in the setup matches the status nibble 9 that play sends by default, which is the
    // channel the tests below expect to be heard.
    values.channel = 10;
    values.output[0] = KitSetup::kOwn;
    values.choke[1] = 3;
    values.choke[2] = 3;
    // Notes and the return output are changed only where the instrument has them, since the setup
    // refuses them otherwise.
    if (description->voiceNotes) values.note[1] = 60;
    if (description->returnName) values.returnOutput = KitSetup::kOwn;
    return values;
  }

  // Only the first `voices` entries of the per-voice arrays are compared.
  static void expectSame(const KitSetup::Values& a, const KitSetup::Values& b, int voices) {
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.returnOutput, b.returnOutput);
    for (int v = 0; v < voices; ++v) {
      EXPECT_EQ(a.output[v], b.output[v]) << "voice " << v + 1;
      EXPECT_EQ(a.choke[v], b.choke[v]) << "voice " << v + 1;
      EXPECT_EQ(a.note[v], b.note[v]) << "voice " << v + 1;
    }
  }

  const InstrumentDescription* description = nullptr;
  std::unique_ptr<InstrumentHost> host;
};

TEST_P(KitSetupHost, OffersThePairsOfTheDescriptionUnderThePluginsNames) {
  EXPECT_EQ(host->kitDescription(), description);
  ASSERT_EQ(host->outputPairs(), description->outputPairs());
  // The main pair's name depends on the format; the other pairs take the description's names in
  // all three formats.
  const char* main = GetParam().format == Format::vst3   ? "Stereo Out"
                     : GetParam().format == Format::clap ? "Output"
                                                         : "Main";
  EXPECT_EQ(host->outputPairName(0), main);
  for (int32_t p = 1; p < description->outputPairs(); ++p) EXPECT_EQ(host->outputPairName(p), description->pairName(p));
  // One past the last pair gives an empty name rather than failing.
  EXPECT_EQ(host->outputPairName(description->outputPairs()), "");
  // The parameters are the instrument's, not the setup's ports.
  EXPECT_EQ(host->parameterCount(), description->parameterCount());
}

TEST_P(KitSetupHost, EveryPairWithTheDefaultsIsTheStereoRenderAndSilence) {
  const std::vector<int> notes = voiceNotes(*description);
  // A second, fresh instance gives the reference, so both renders start from the same untouched
  // state; it is destroyed at the end of the statement.
  const Channels stereo = play(*open(GetParam().plugin, GetParam().format), notes, false);
  // Without sound on the reference, the equality checks below would pass on two silent renders.
  ASSERT_FALSE(silent(stereo[0]));
  const Channels pairs = play(*host, notes, true);
  // Exact equality: with the default setup every voice stays on the main pair.
  EXPECT_EQ(pairs[0], stereo[0]);
  EXPECT_EQ(pairs[1], stereo[1]);
  for (size_t c = 2; c < pairs.size(); ++c) EXPECT_TRUE(silent(pairs[c])) << "channel " << c;
}

TEST_P(KitSetupHost, VoicesApartAddUpToTheStereoRender) {
  const std::vector<int> notes = voiceNotes(*description);
  const Channels stereo = play(*open(GetParam().plugin, GetParam().format), notes, false);
  // Starting from what the host holds, only the outputs change.
  KitSetup::Values apart = held(*host);
  for (int v = 0; v < description->voices; ++v) apart.output[v] = KitSetup::kOwn;
  if (description->returnName) apart.returnOutput = KitSetup::kOwn;
  std::string error;
  ASSERT_TRUE(host->setKitSetup(apart, error)) << error;
  const Channels pairs = play(*host, notes, true);
  double worst = 0.0, peak = 0.0;
  // Each sample of the stereo render is compared with the sum of the same channel over every pair;
  // the largest difference must stay within a millionth of the stereo peak.
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < stereo[c].size(); ++i) {
      double sum = 0.0;
      for (size_t pair = 0; pair < pairs.size() / 2; ++pair) sum += pairs[2 * pair + c][i];
      worst = std::max(worst, std::fabs(sum - stereo[c][i]));
      peak = std::max(peak, std::fabs(static_cast<double>(stereo[c][i])));
    }
  // The same terms summed in another order: float rounding of the mix.
  EXPECT_LE(worst, peak * 1e-6);
  // Every voice and the return were moved away, so nothing is left on the main pair.
  EXPECT_TRUE(silent(pairs[0]) && silent(pairs[1])) << "nothing stays on the main pair";
  for (size_t c = 2; c < pairs.size(); ++c) EXPECT_FALSE(silent(pairs[c])) << "channel " << c;
}

TEST_P(KitSetupHost, ASetupReadsBackAndIsHeardAsSet) {
  const KitSetup::Values values = changed();
  std::string error;
  ASSERT_TRUE(host->setKitSetup(values, error)) << error;
  expectSame(held(*host), values, description->voices);
  // Channel 10 only.
  const std::vector<int> notes = voiceNotes(*description);
  // MIDI channel 1 (nibble 0) must give nothing, because the setup now answers only on channel 10.
  EXPECT_TRUE(silent(play(*host, notes, true, 0)[0]));
  // Channel 2 is the left side of pair 1, where voice 1 went under changed().
  EXPECT_FALSE(silent(play(*host, notes, true, 9)[2])) << "voice 1 on its own pair";

  // LV2 has no state here, so only the live setup is checked.
  if (GetParam().format == Format::lv2Multi) return;
  // VST3 and CLAP: the setup is the record after the chunk, and a fresh
  // instance given the state has it.
  std::vector<uint8_t> state;
  ASSERT_TRUE(host->getState(state, error)) << error;
  // The state is the instrument's chunk followed by the setup record, whose size depends on the
  // voice count.
  EXPECT_EQ(state.size(), static_cast<size_t>(description->stateBytes) + KitSetup::recordBytes(description->voices));
  auto reopened = open(GetParam().plugin, GetParam().format);
  ASSERT_TRUE(reopened->setState(state, error)) << error;
  expectSame(held(*reopened), values, description->voices);
}

TEST_P(KitSetupHost, ValuesOutOfRangeAreRefusedWhole) {
  const KitSetup::Values before = held(*host);
  std::vector<KitSetup::Values> refused;
  // Each case puts one bad value on an otherwise valid changed() setup, so a refusal can only come
  // from that value.
  for (int field = 0; field < 4; ++field) {
    KitSetup::Values bad = changed();
    switch (field) {
      case 0:
        bad.choke[0] = KitSetup::kChokeGroups + 1;
        break;
      case 1:
        bad.channel = KitSetup::kChannels + 1;
        break;
      case 2:
        bad.output[description->voices - 1] = 2;
        break;
      case 3:
        // A note of its own where the Note parameters choose, else one
        // past MIDI's.
        bad.note[0] = description->voiceNotes ? 128 : 60;
        break;
    }
    refused.push_back(bad);
  }
  for (size_t k = 0; k < refused.size(); ++k) {
    std::string error;
    EXPECT_FALSE(host->setKitSetup(refused[k], error)) << "case " << k;
    EXPECT_NE(error.find("no room for this kit setup"), std::string::npos) << error;
    // The held setup must still equal the one before, so none of changed()'s valid fields were
    // applied either.
    expectSame(held(*host), before, description->voices);
  }
}

TEST_P(KitSetupHost, ValuesSetBeforeASetupChangeStillArrive) {
  // 0.625 is exact in binary floating point, so the comparisons below can use exact equality.
  host->setParameter(0, 0.625f);
  std::string error;
  ASSERT_TRUE(host->setKitSetup(changed(), error)) << error;
  EXPECT_EQ(host->parameter(0), 0.625f);
  // No notes: this only runs the render calls across every pair.
  play(*host, {}, true);
  EXPECT_EQ(host->parameter(0), 0.625f);
  // VST3 and CLAP: in the state, beside the setup.
  if (GetParam().format == Format::lv2Multi) return;
  std::vector<uint8_t> state;
  ASSERT_TRUE(host->getState(state, error)) << error;
  auto reopened = open(GetParam().plugin, GetParam().format);
  ASSERT_TRUE(reopened->setState(state, error)) << error;
  EXPECT_EQ(reopened->parameter(0), 0.625f);
  // changed() is deterministic, so a fresh call gives the values that were set.
  expectSame(held(*reopened), changed(), description->voices);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  // Three plug-ins in three formats give nine cases.
  for (const char* plugin : {"Trommex", "TrommexFixed", "Brakkum2"})
    for (Format format : {Format::vst3, Format::clap, Format::lv2Multi}) all.push_back({plugin, format});
  return all;
}

// Names the tests Plugin_Format, such as Trommex_Vst3.
INSTANTIATE_TEST_SUITE_P(Plugins, KitSetupHost, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.plugin) + "_" + formatName(info.param.format);
                         });

// --- The LV2 stereo plug-ins, and the plug-ins without a setup ----------------

std::unique_ptr<InstrumentHost> openPath(const std::string& path, bool most) {
  std::string error;
  InstrumentHostFactory::Kind kind{};
  EXPECT_TRUE(InstrumentHostFactory::kindOf(path, kind, error)) << error;
  std::unique_ptr<InstrumentHost> host = InstrumentHostFactory::create(kind, error);
  // Must precede load, as in open.
  if (most) host->preferMostOutputs();
  EXPECT_TRUE(host->load(path, 44100.0, kBlock, error)) << path << ": " << error;
  return host;
}

TEST(Lv2KitSetup, ABundleGivesItsStereoPluginUnlessTheMostOutputsAreAsked) {
  const std::string uri = InstrumentCatalogue::byName("Brakkum2")->uri;
  struct Choice {
    std::string path;
    bool most;
    std::string identity;
  };
  // Either the bundle path or the stereo plug-in's URI gives the stereo plug-in unless the most
  // outputs are asked for; the Multi plug-in's own URI gives it even without asking.
  const Choice choices[] = {
      {LV2_DIR "/Brakkum2.lv2", false, uri}, {LV2_DIR "/Brakkum2.lv2", true, uri + "/multi"}, {uri, false, uri},
      {uri, true, uri + "/multi"},           {uri + "/multi", false, uri + "/multi"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.path + (c.most ? ", the most outputs" : ""));
    auto host = openPath(c.path, c.most);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->identity(), c.identity);
    // The stereo plug-in has one pair and the Multi plug-in has eight, with the same parameter
    // count.
    EXPECT_EQ(host->outputPairs(), c.identity == uri ? 1 : 8);
    EXPECT_EQ(host->parameterCount(), 84);
  }
}

TEST(Lv2KitSetup, TheStereoPluginKeepsEveryVoiceOnItsOnePair) {
  auto host = openPath(LV2_DIR "/TrommexFixed.lv2", false);
  ASSERT_TRUE(host);
  const InstrumentDescription* description = InstrumentCatalogue::byName("TrommexFixed");
  EXPECT_EQ(host->kitDescription(), description);
  EXPECT_EQ(host->parameterCount(), description->parameterCount());
  KitSetup::Values values{};
  std::string error;
  ASSERT_TRUE(host->kitSetup(values, error)) << error;
  // Choke groups and notes are accepted on the stereo plug-in, because they do not need pairs of
  // their own.
  values.choke[3] = 2;
  values.note[3] = 70;
  ASSERT_TRUE(host->setKitSetup(values, error)) << error;
  KitSetup::Values back{};
  ASSERT_TRUE(host->kitSetup(back, error)) << error;
  EXPECT_EQ(back.choke[3], 2);
  EXPECT_EQ(back.note[3], 70);
  values.output[0] = KitSetup::kOwn;
  // Any voice sent to its own output is refused, and the error points to the Multi plug-in.
  EXPECT_FALSE(host->setKitSetup(values, error));
  EXPECT_NE(error.find("Multi plug-in"), std::string::npos) << error;
}

TEST(NoKitSetup, AVst2PluginHasOnePairAndNoSetup) {
  auto host = openPath(TROMMEX_FIXED_VST, false);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->outputPairs(), 1);
  EXPECT_EQ(host->kitDescription(), nullptr);
  KitSetup::Values values{};
  std::string error;
  EXPECT_FALSE(host->kitSetup(values, error));
  EXPECT_NE(error.find("a VST 2.4 plug-in keeps no kit setup"), std::string::npos) << error;
  EXPECT_FALSE(host->setKitSetup(values, error));
  // renderPairs is render() there.
  std::vector<float> left(kBlock), right(kBlock), otherLeft(kBlock), otherRight(kBlock);
  float* channels[2] = {otherLeft.data(), otherRight.data()};
  // A second fresh instance is given the same note, so the two renders can be compared sample for
  // sample.
  auto twin = openPath(TROMMEX_FIXED_VST, false);
  // At offset 5: note on, MIDI channel 10, note 36, velocity 100.
  const std::vector<MidiMessage> note = {{5, 0x99, 36, 100}};
  host->render(note, left.data(), right.data(), kBlock);
  twin->renderPairs(note, channels, kBlock);
  EXPECT_FALSE(silent(left));
  EXPECT_EQ(left, otherLeft);
  EXPECT_EQ(right, otherRight);
}

}  // namespace
