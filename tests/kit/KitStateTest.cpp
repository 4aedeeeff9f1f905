// The kit setup as the VST3 and CLAP editions save it: the VST 2.4 chunk,
// then the setup's record. A state with a setup reads back byte for byte
// and plays as set, a chunk alone loads the default setup, and a damaged,
// foreign or later record is refused whole, leaving the plug-in as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ClapInstrumentHost.h"
#include "InstrumentCatalogue.h"
#include "KitSetup.h"
#include "Vst3Instrument.h"

namespace {

struct Case {
  std::string plugin;  // "Trommex", "TrommexFixed", "Brakkum2"
  std::string format;  // "VST3", "CLAP"
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.plugin << " " << c.format;
}

class KitState : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    description = InstrumentCatalogue::byName(c.plugin);
    ASSERT_NE(description, nullptr);
    host = load();
    ASSERT_TRUE(host);
  }

  std::unique_ptr<InstrumentHost> load() const {
    const Case& c = GetParam();
    std::unique_ptr<InstrumentHost> made;
    if (c.format == "VST3")
      made = std::make_unique<Vst3Instrument>();
    else
      made = std::make_unique<ClapInstrumentHost>();
    std::string error;
    const std::string path = c.format == "VST3" ? std::string(VST3_DIST) + "/" + c.plugin + ".vst3"
                                                : std::string(CLAP_DIST) + "/" + c.plugin + ".clap";
    EXPECT_TRUE(made->load(path, 44100.0, 256, error)) << error;
    return made;
  }

  std::unique_ptr<KitSetup> setup() const {
    return std::make_unique<KitSetup>(description->voices, description->voiceNotes, description->returnName != nullptr);
  }

  std::vector<uint8_t> state(InstrumentHost& from) const {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(from.getState(bytes, error)) << error;
    return bytes;
  }

  // The chunk of `bytes` followed by the record of `kit`.
  std::vector<uint8_t> withRecord(std::vector<uint8_t> bytes, const KitSetup& kit) const {
    bytes.resize(static_cast<size_t>(description->stateBytes));
    std::vector<uint8_t> record(kit.recordBytes());
    kit.writeRecord(record.data());
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
  }

  // A setup that changes every kind of field.
  std::unique_ptr<KitSetup> changedSetup() const {
    auto kit = setup();
    kit->setChannel(10);
    kit->setOutput(0, KitSetup::kOwn);
    kit->setChoke(1, 3);
    kit->setChoke(2, 3);
    kit->setNote(1, 60);  // refused where the Note parameters choose
    kit->setReturnOutput(KitSetup::kOwn);
    return kit;
  }

  // The loudest sample of one second after a note on `status`'s channel
  // for the note voice 1 (index 0) answers by default.
  float peakAfterNote(InstrumentHost& on, uint8_t status, int note) const {
    std::vector<float> left(256), right(256);
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block) {
      std::vector<MidiMessage> notes;
      if (block == 0) notes.push_back({0, status, static_cast<uint8_t>(note), 100});
      on.render(notes, left.data(), right.data(), 256);
      for (float s : left) peak = std::max(peak, std::abs(s));
    }
    return peak;
  }

  const InstrumentDescription* description = nullptr;
  std::unique_ptr<InstrumentHost> host;
};

TEST_P(KitState, AFreshStateIsTheChunkThenTheDefaultRecord) {
  const std::vector<uint8_t> fresh = state(*host);
  ASSERT_EQ(fresh.size(), static_cast<size_t>(description->stateBytes) + setup()->recordBytes());
  EXPECT_EQ(fresh, withRecord(fresh, *setup()));
}

TEST_P(KitState, ASetupRoundTripsByteForByteAndPlaysAsSet) {
  const std::vector<uint8_t> saved = withRecord(state(*host), *changedSetup());
  std::string error;
  ASSERT_TRUE(host->setState(saved, error)) << error;
  EXPECT_EQ(state(*host), saved);

  // In a fresh instance, as a reopened project: the same bytes, and notes
  // heard on channel 10 only.
  auto reopened = load();
  ASSERT_TRUE(reopened->setState(saved, error)) << error;
  EXPECT_EQ(state(*reopened), saved);
  const int note =
      description->voiceNote(0, description->defaults[description->noteSlot < 0 ? 0 : description->noteSlot]);
  EXPECT_EQ(peakAfterNote(*reopened, 0x90, note), 0.0f);
  EXPECT_GT(peakAfterNote(*reopened, 0x99, note), 0.0f);
}

TEST_P(KitState, AChunkAloneLoadsTheDefaultSetup) {
  std::string error;
  ASSERT_TRUE(host->setState(withRecord(state(*host), *changedSetup()), error)) << error;
  std::vector<uint8_t> chunk = state(*host);
  chunk.resize(static_cast<size_t>(description->stateBytes));
  ASSERT_TRUE(host->setState(chunk, error)) << error;
  EXPECT_EQ(state(*host), withRecord(chunk, *setup()));
}

TEST_P(KitState, DamagedRecordsAreRefusedWhole) {
  std::string error;
  const std::vector<uint8_t> good = withRecord(state(*host), *changedSetup());
  ASSERT_TRUE(host->setState(good, error)) << error;
  const size_t record = static_cast<size_t>(description->stateBytes);
  std::vector<std::vector<uint8_t>> bad;
  for (size_t at = record; at < good.size(); ++at) {
    std::vector<uint8_t> flipped = good;
    flipped[at] ^= 0x01;
    bad.push_back(flipped);
  }
  bad.emplace_back(good.begin(), good.end() - 1);  // a record cut short
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  bad.push_back(longer);
  // Another build's record after this one's chunk.
  const KitSetup other(description->voices == 8 ? 6 : 8, nullptr, false);
  bad.push_back(withRecord(good, other));
  // A new chunk with a bad record: nothing of it loads either.
  std::vector<uint8_t> newValues = good;
  newValues[4] ^= 0x40;
  newValues.back() ^= 0x01;
  bad.push_back(newValues);

  for (const std::vector<uint8_t>& bytes : bad) EXPECT_FALSE(host->setState(bytes, error));
  EXPECT_EQ(state(*host), good);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char* plugin : {"Trommex", "TrommexFixed", "Brakkum2"})
    for (const char* format : {"VST3", "CLAP"}) all.push_back({plugin, format});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Editions, KitState, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case>& info) {
  return info.param.plugin + info.param.format;
});

}  // namespace
