// The VST3 edition's auxiliary output buses, straight through the
// processor: a voice set to its own output plays on its bus while the host
// has turned the bus on, and on the main bus otherwise, so nothing goes
// silent; with every bus off the main bus is the stereo edition's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "InstrumentCatalogue.h"
#include "KitSetup.h"
#include "Vst3HostObjects.h"
#include "Vst3Instrument.h"

namespace {

using namespace vst3;

constexpr int32_t kBlock = 256;
constexpr int kBlocks = 24;

class KitBuses : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    description = InstrumentCatalogue::byName(GetParam());
    ASSERT_NE(description, nullptr);
    pairs = description->outputPairs();
  }

  std::unique_ptr<Vst3Instrument> load(bool everyVoiceApart) const {
    auto host = std::make_unique<Vst3Instrument>();
    std::string error;
    EXPECT_TRUE(host->load(std::string(VST3_DIST) + "/" + GetParam() + ".vst3", 44100.0, kBlock, error)) << error;
    if (!everyVoiceApart) return host;
    KitSetup kit(description->voices, description->voiceNotes, description->returnName != nullptr);
    for (int v = 0; v < description->voices; ++v) kit.setOutput(v, KitSetup::kOwn);
    kit.setReturnOutput(KitSetup::kOwn);
    std::vector<uint8_t> state;
    EXPECT_TRUE(host->getState(state, error)) << error;
    state.resize(static_cast<size_t>(description->stateBytes));
    std::vector<uint8_t> record(kit.recordBytes());
    kit.writeRecord(record.data());
    state.insert(state.end(), record.begin(), record.end());
    EXPECT_TRUE(host->setState(state, error)) << error;
    return host;
  }

  // Every bus's two channels over kBlocks blocks, a note for each voice at
  // frames of their own; `active` says which buses the host turned on.
  std::vector<std::vector<float>> play(Vst3Instrument& host, unsigned active) const {
    for (int b = 1; b < pairs; ++b)
      EXPECT_EQ(host.component()->activateBus(kAudio, kOutput, b, (active >> b & 1) ? 1 : 0), kResultOk);
    std::vector<std::vector<float>> out(2 * static_cast<size_t>(pairs), std::vector<float>(kBlock * kBlocks));
    std::vector<std::vector<float>> block(2 * static_cast<size_t>(pairs), std::vector<float>(kBlock));
    std::vector<float*> channels;
    for (auto& c : block) channels.push_back(c.data());
    std::vector<AudioBusBuffers> buses(static_cast<size_t>(pairs));
    for (int b = 0; b < pairs; ++b) buses[static_cast<size_t>(b)] = {2, 0, {channels.data() + 2 * b}};
    vst3host::EventList events;
    vst3host::ParameterChanges changes;
    for (int k = 0; k < kBlocks; ++k) {
      events.clear();
      if (k < description->voices) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = 13 * k;
        const int32_t noteValue = k * description->slotsPerVoice + std::max(0, description->noteSlot);
        e.noteOn.pitch = static_cast<int16>(description->voiceNote(k, description->defaults[noteValue]));
        e.noteOn.velocity = 0.8f;
        e.noteOn.noteId = -1;
        events.add(e);
      }
      for (auto& c : block) std::fill(c.begin(), c.end(), 7.0f);
      ProcessData data{kRealtime,    kSample32, kBlock,  0,       pairs,   nullptr,
                       buses.data(), &changes,  nullptr, &events, nullptr, nullptr};
      EXPECT_EQ(host.processor()->process(data), kResultOk);
      for (size_t c = 0; c < out.size(); ++c) std::copy(block[c].begin(), block[c].end(), out[c].begin() + k * kBlock);
    }
    return out;
  }

  static bool silent(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
  }

  const InstrumentDescription* description = nullptr;
  int pairs = 0;
};

TEST_P(KitBuses, BusesAreTheMainPairThenOnePerVoiceAndTheReturn) {
  auto host = load(false);
  ASSERT_EQ(host->component()->getBusCount(kAudio, kOutput), pairs);
  for (int b = 0; b < pairs; ++b) {
    BusInfo info{};
    ASSERT_EQ(host->component()->getBusInfo(kAudio, kOutput, b, info), kResultOk);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, b == 0 ? kMain : kAux);
    EXPECT_EQ((info.flags & BusInfo::kDefaultActive) != 0, b == 0);
    std::string name;
    for (int i = 0; info.name[i]; ++i) name += static_cast<char>(info.name[i]);
    EXPECT_EQ(name, b == 0 ? "Stereo Out" : description->pairName(b));
  }
  BusInfo info{};
  EXPECT_NE(host->component()->getBusInfo(kAudio, kOutput, pairs, info), kResultOk);
}

TEST_P(KitBuses, VoicesApartPlayOnTheirBusesOnlyWhileTheBusesAreOn) {
  const auto stereo = play(*load(false), ~0u);
  ASSERT_FALSE(silent(stereo[0]));
  // The defaults keep every voice on the main bus, whatever is on.
  EXPECT_EQ(play(*load(false), ~0u), stereo);

  // Every voice apart, every bus off: the main bus as before, the others
  // silent (not what their buffers held).
  const auto off = play(*load(true), 0);
  EXPECT_EQ(off[0], stereo[0]);
  EXPECT_EQ(off[1], stereo[1]);
  for (size_t c = 2; c < off.size(); ++c) EXPECT_TRUE(silent(off[c])) << c;

  // Every bus on: each voice on its own, the buses summing to the mix
  // (the same terms, summed in other groups: float rounding only).
  const auto on = play(*load(true), ~0u);
  double worst = 0.0, peak = 0.0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < stereo[c].size(); ++i) {
      double sum = 0.0;
      for (int b = 0; b < pairs; ++b) sum += on[2 * static_cast<size_t>(b) + c][i];
      worst = std::max(worst, std::fabs(sum - stereo[c][i]));
      peak = std::max(peak, std::fabs(static_cast<double>(stereo[c][i])));
    }
  EXPECT_LE(worst, peak * 1e-6);
  for (int b = 1; b < pairs; ++b) EXPECT_FALSE(silent(on[2 * static_cast<size_t>(b)])) << description->pairName(b);
  if (!description->returnName) {
    EXPECT_TRUE(silent(on[0]));
  }

  // Only voice 1's bus on: voice 1 there, the rest on the main bus.
  const auto one = play(*load(true), 1u << 1);
  EXPECT_EQ(one[2], on[2]);
  for (size_t c = 4; c < one.size(); ++c) EXPECT_TRUE(silent(one[c])) << c;
}

INSTANTIATE_TEST_SUITE_P(Editions, KitBuses, testing::Values("Trommex", "TrommexFixed", "Brakkum2"));

}  // namespace
