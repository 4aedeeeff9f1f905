// Trommex's audio as a host receives it, both builds: silence until a note,
// a note sounding from the exact frame of its event, and the events that
// must not sound.
#include "PluginTestSupport.h"

namespace plugin_test {
namespace {

class TrommexAudioTest : public testing::TestWithParam<TrommexBuild> {
 protected:
  void SetUp() override {
    host = loadPlugin(GetParam().path);
    ASSERT_TRUE(host->isOpen());
    host->start(44100.0f, kBlock);
  }

  static constexpr int kBlock = 256;
  std::unique_ptr<PluginHost> host;
};

TEST_P(TrommexAudioTest, SilentUntilANoteArrives) {
  for (int block = 0; block < 8; ++block) {
    const StereoBlock out(*host, kBlock);
    EXPECT_EQ(out.firstSound(), -1) << "block " << block;
  }
}

// A note's sound starts within a few frames of its event's frame (the very
// first samples of a voice may be zero), never before it, also when the
// offset lies beyond the block it arrives with.
TEST_P(TrommexAudioTest, NoteSoundsFromItsFrame) {
  for (int delta : {0, 1, 100, 255, 256, 300, 700}) {
    SCOPED_TRACE("deltaFrames " + std::to_string(delta));
    auto fresh = loadPlugin(GetParam().path);
    fresh->start(44100.0f, kBlock);
    fresh->sendMidi({{delta, 0x90, static_cast<uint8_t>(GetParam().voice1Note), 100}});
    int first = -1;
    for (int block = 0; block < 4 && first < 0; ++block) {
      const StereoBlock out(*fresh, kBlock);
      if (const int frame = out.firstSound(); frame >= 0) first = block * kBlock + frame;
    }
    EXPECT_GE(first, delta);
    EXPECT_LT(first, delta + 4);
  }
}

TEST_P(TrommexAudioTest, NoteIsHeardOnEveryChannel) {
  for (uint8_t channel : {0, 9, 15}) {
    auto fresh = loadPlugin(GetParam().path);
    fresh->start(44100.0f, kBlock);
    fresh->sendMidi({{10, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(GetParam().voice1Note), 64}});
    const StereoBlock out(*fresh, kBlock);
    EXPECT_GE(out.firstSound(), 10) << "channel " << int(channel);
  }
}

TEST_P(TrommexAudioTest, EventsThatStartNothingLeaveSilence) {
  const uint8_t note = static_cast<uint8_t>(GetParam().voice1Note);
  struct SilentCase {
    const char* what;
    MidiMessage message;
  };
  const SilentCase cases[] = {
      {"note-on with velocity 0", {0, 0x90, note, 0}},
      {"note-off", {0, 0x80, note, 100}},
      {"control change", {0, 0xB0, note, 100}},
      {"unanswered note", {0, 0x90, static_cast<uint8_t>(GetParam().unansweredNote), 100}},
      {"note 101 and above", {0, 0x90, 101, 100}},
  };
  for (const SilentCase& c : cases) {
    auto fresh = loadPlugin(GetParam().path);
    fresh->start(44100.0f, kBlock);
    EXPECT_EQ(fresh->sendMidi({c.message}), 1) << c.what;
    for (int block = 0; block < 4; ++block) {
      const StereoBlock out(*fresh, kBlock);
      EXPECT_EQ(out.firstSound(), -1) << c.what << ", block " << block;
    }
  }
}

TEST_P(TrommexAudioTest, NoteOffLeavesASoundingVoiceAlone) {
  const uint8_t note = static_cast<uint8_t>(GetParam().voice1Note);
  auto withOff = loadPlugin(GetParam().path);
  withOff->start(44100.0f, kBlock);
  host->sendMidi({{0, 0x90, note, 100}});
  withOff->sendMidi({{0, 0x90, note, 100}, {50, 0x80, note, 0}, {60, 0x90, note, 0}});
  for (int block = 0; block < 4; ++block) {
    const StereoBlock expected(*host, kBlock);
    const StereoBlock actual(*withOff, kBlock);
    EXPECT_EQ(actual.left, expected.left) << "block " << block;
    EXPECT_EQ(actual.right, expected.right) << "block " << block;
  }
}

TEST_P(TrommexAudioTest, BlockSizeDoesNotMoveOrChangeTheSound) {
  // The same note rendered in blocks of 256 and of 37 frames gives the same
  // samples: events are placed by frame, not by block.
  const uint8_t note = static_cast<uint8_t>(GetParam().voice1Note);
  auto small = loadPlugin(GetParam().path);
  small->start(44100.0f, 37);
  host->sendMidi({{300, 0x90, note, 127}});
  std::vector<float> expected;
  for (int block = 0; block < 4; ++block) {
    const StereoBlock out(*host, kBlock);
    expected.insert(expected.end(), out.left.begin(), out.left.end());
  }
  std::vector<float> actual;
  for (int position = 0; position < 4 * kBlock; position += 37) {
    const int frames = std::min(37, 4 * kBlock - position);
    if (position <= 300 && 300 < position + frames) small->sendMidi({{300 - position, 0x90, note, 127}});
    const StereoBlock out(*small, frames);
    actual.insert(actual.end(), out.left.begin(), out.left.end());
  }
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_EQ(actual, expected);
  EXPECT_GE(StereoBlock::firstSoundOf(expected), 300);
}

INSTANTIATE_TEST_SUITE_P(Builds, TrommexAudioTest, testing::Values(perNoteBuild(), fixedNoteBuild()), buildName);

}  // namespace
}  // namespace plugin_test
