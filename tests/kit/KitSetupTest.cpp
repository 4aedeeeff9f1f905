/*
 * Tests the kit setup's defaults, its setters' range checks, the MIDI channel filter and its saved
 * record. A setup writes its record into a buffer of recordBytes() bytes with writeRecord.
 * readRecord checks a record and fills a Values, and apply then puts those values into a setup.
 * The tests edit bytes of a record, and after edits that should fail only on a bad field, they
 * rehash it so that readRecord gets past the hash and reaches its field checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "KitSetup.h"

namespace {

constexpr int kNotes[6] = {36, 38, 40, 41, 43, 45};

// A record with its hash made right again after an edit.
void rehash(std::vector<uint8_t>& record) {
  // sealRecord writes the hash into the record itself, covering the bytes as they now stand.
  KitSetup::sealRecord(record.data(), record.size());
}

std::vector<uint8_t> recordOf(const KitSetup& setup) {
  std::vector<uint8_t> record(setup.recordBytes());
  setup.writeRecord(record.data());
  return record;
}

TEST(KitSetup, DefaultsAreTheSpecifiedNotesOnTheMainPairOmni) {
  const KitSetup setup(6, kNotes, true);
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(setup.note(v), kNotes[v]);
    EXPECT_EQ(setup.output(v), KitSetup::kMain);
    EXPECT_EQ(setup.choke(v), 0);
  }
  EXPECT_EQ(setup.channel(), 0);
  // Channel 0 is omni: every channel is heard, and so is -1, an event that names no channel.
  EXPECT_TRUE(setup.hears(0) && setup.hears(15) && setup.hears(-1));
}

TEST(KitSetup, SettersRefuseValuesOutOfRange) {
  KitSetup setup(6, kNotes, false);
  EXPECT_FALSE(setup.setOutput(6, KitSetup::kOwn));
  EXPECT_FALSE(setup.setOutput(-1, KitSetup::kOwn));
  EXPECT_FALSE(setup.setOutput(0, 2));
  EXPECT_FALSE(setup.setChoke(0, 5));
  EXPECT_FALSE(setup.setChoke(0, -1));
  EXPECT_FALSE(setup.setNote(0, 128));
  EXPECT_FALSE(setup.setChannel(17));
  EXPECT_FALSE(setup.setReturnOutput(KitSetup::kOwn));  // no return to route
  const KitSetup untouched(6, kNotes, false);
  // The records match, so none of the refused calls changed any field.
  EXPECT_EQ(recordOf(setup), recordOf(untouched));

  // With no note table, each voice's note comes from the Note parameter, and note() reports
  // kNoteFromParameter.
  KitSetup perNote(8, nullptr, false);
  EXPECT_FALSE(perNote.setNote(0, 40));  // the Note parameter chooses
  EXPECT_EQ(perNote.note(0), KitSetup::kNoteFromParameter);
}

TEST(KitSetup, ChannelFiltersNotes) {
  KitSetup setup(6, kNotes, true);
  ASSERT_TRUE(setup.setChannel(10));
  // setChannel counts channels from 1 and hears() from 0, so channel 10 hears only index 9.
  EXPECT_TRUE(setup.hears(9));
  EXPECT_FALSE(setup.hears(0));
  EXPECT_FALSE(setup.hears(10));
  EXPECT_TRUE(setup.hears(-1));  // an event that names no channel
}

TEST(KitSetup, RecordRoundTripsByteForByte) {
  for (const bool perNote : {false, true}) {
    // The per-note kit has 8 voices and no return, so its setNote and setReturnOutput calls are
    // refused, yet its record must still round-trip.
    KitSetup setup(perNote ? 8 : 6, perNote ? nullptr : kNotes, !perNote);
    setup.setChannel(16);
    setup.setOutput(2, KitSetup::kOwn);
    setup.setChoke(3, 4);
    setup.setChoke(4, 4);
    setup.setNote(1, 127);
    setup.setReturnOutput(KitSetup::kOwn);
    const std::vector<uint8_t> record = recordOf(setup);
    ASSERT_EQ(record.size(), KitSetup::recordBytes(setup.voices()));

    KitSetup other(perNote ? 8 : 6, perNote ? nullptr : kNotes, !perNote);
    KitSetup::Values values{};
    // readRecord only fills values; the setup changes only at apply.
    ASSERT_TRUE(other.readRecord(record.data(), record.size(), values));
    other.apply(values);
    EXPECT_EQ(recordOf(other), record);
    EXPECT_EQ(other.choke(3), 4);
  }
}

TEST(KitSetup, DamagedRecordsAreRefusedWhole) {
  KitSetup setup(6, kNotes, true);
  setup.setChoke(0, 1);
  const std::vector<uint8_t> good = recordOf(setup);
  KitSetup::Values values{};
  // A sentinel: any refused read that writes into values would overwrite 99.
  values.channel = 99;
  // Every single flipped byte, a short and a long record.
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    // Flipping a bit in each byte, the hash bytes included, must make the read fail.
    bad[i] ^= 0x10;
    EXPECT_FALSE(setup.readRecord(bad.data(), bad.size(), values)) << "byte " << i;
  }
  EXPECT_FALSE(setup.readRecord(good.data(), good.size() - 1, values));
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(setup.readRecord(longer.data(), longer.size(), values));
  EXPECT_FALSE(setup.readRecord(nullptr, good.size(), values));
  EXPECT_EQ(values.channel, 99);  // untouched by every refusal
}

TEST(KitSetup, RecordsWithGoodHashButBadFieldsAreRefused) {
  const KitSetup setup(6, kNotes, true);
  const KitSetup otherKit(8, nullptr, false);
  const std::vector<uint8_t> good = recordOf(setup);
  struct Case {
    const char* what;
    size_t byte;
    uint8_t value;
  };
  // Byte offsets as these cases use them: 4 version, 5 voice count, 6 channel, 7 return output,
  // then voice 0's output, choke group and note.
  const Case cases[] = {
      {"future version", 4, 2}, {"other voice count", 5, 8}, {"channel 17", 6, 17}, {"return output 2", 7, 2},
      {"output 2", 8, 2},       {"choke group 5", 9, 5},     {"note 128", 10, 128}, {"note from parameter", 10, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.byte] = c.value;
    rehash(bad);
    KitSetup::Values values{};
    EXPECT_FALSE(setup.readRecord(bad.data(), bad.size(), values)) << c.what;
  }
  // Another instrument's record, even when it is whole.
  const std::vector<uint8_t> foreign = recordOf(otherKit);
  KitSetup::Values values{};
  // The 8-voice record passes its own hash but does not match this 6-voice setup.
  EXPECT_FALSE(setup.readRecord(foreign.data(), foreign.size(), values));
}

}  // namespace
