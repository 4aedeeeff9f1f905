// Each CLAP plug-in under a careless host: texts, values and states outside
// what the plug-in gives are bounded, clamped or refused; malformed output
// buffers get silence and an error; odd velocities play or not as the VST3
// edition takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ClapInstrumentHost.h"
#include "SloppyEditions.h"

namespace {

using sloppy::Edition;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Both the maximum block given to load and the size of each Block's buffers.
constexpr uint32_t kBlock = 256;

// EXPECT rather than ASSERT: a failed load is recorded but the host is still returned, and the
// caller goes on with it.
std::unique_ptr<ClapInstrumentHost> load(const Edition& edition) {
  auto host = std::make_unique<ClapInstrumentHost>();
  std::string error;
  EXPECT_TRUE(host->load(sloppy::pluginPath(edition, false), 44100, kBlock, error)) << error;
  return host;
}

// Assumes the plug-in returns a params extension and dereferences it directly.
const clap::PluginParams& paramsOf(ClapInstrumentHost& host) {
  return *static_cast<const clap::PluginParams*>(host.plugin()->getExtension(host.plugin(), clap::kExtParams));
}

// One block straight through the plug-in's process, with our own buffers
// and events.
struct Block {
  // Prefilled with 7.0 so a test can tell which samples the plug-in overwrote and which it left
  // alone.
  std::vector<float> left = std::vector<float>(kBlock, 7.0f), right = std::vector<float>(kBlock, 7.0f);
  // These point into this Block's own vectors, and in.ctx below is this, so a Block must stay
  // where it was built.
  float* channels[2] = {left.data(), right.data()};
  // Only 32-bit channel pointers, two channels; the tests then edit the channel count and pointers
  // to make it malformed.
  clap::AudioBuffer output{channels, nullptr, 2, 0, 0};
  std::vector<clap::NoteEvent> notes;
  // The event list reads straight from notes, in the order they were added.
  clap::InputEvents in{
      this,
      [](const clap::InputEvents* list) { return static_cast<uint32_t>(static_cast<Block*>(list->ctx)->notes.size()); },
      [](const clap::InputEvents* list, uint32_t i) -> const clap::EventHeader* {
        return &static_cast<Block*>(list->ctx)->notes[i].header;
      }};
  // Every event the plug-in sends out is accepted and dropped.
  clap::OutputEvents out{nullptr, [](const clap::OutputEvents*, const clap::EventHeader*) { return true; }};
  // One output buffer and no audio input; kBlock frames, with the events taken from in and sent to
  // out.
  clap::Process process{-1, kBlock, nullptr, nullptr, &output, 0, 1, &in, &out};

  // Each note starts at frame 0, with note id and channel -1, and the velocity is passed on
  // unchanged so out-of-range values reach the plug-in.
  void note(int16_t key, double velocity) {
    clap::NoteEvent e{};
    e.header = {sizeof(clap::NoteEvent), 0, clap::kCoreEventSpace, clap::kNoteOn, 0};
    e.noteId = -1;
    e.channel = -1;
    e.key = key;
    e.velocity = velocity;
    notes.push_back(e);
  }
  // Calls process directly and returns its status, bypassing the host's own render.
  int32_t run(ClapInstrumentHost& host) { return host.plugin()->process(host.plugin(), &process); }
  float peak() const {
    float p = 0.0f;
    // The largest absolute sample of both channels; a block the plug-in never touched would give
    // 7.
    for (uint32_t i = 0; i < kBlock; ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
  }
};

class ClapSloppy : public testing::TestWithParam<Edition> {};

TEST_P(ClapSloppy, TextsAndValuesStayWithinTheirRanges) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  const clap::PluginParams& params = paramsOf(*host);
  char text[64];
  // Values past the ends still get a text, that of the nearer end: "0" or "100".
  for (double v : {-1.0, 2.0, 7e8, kInf, -kInf}) {
    ASSERT_TRUE(params.valueToText(host->plugin(), 0, v, text, sizeof(text))) << v;
    EXPECT_TRUE(std::string(text) == "0" || std::string(text) == "100") << v << ": " << text;
    // Parameter 0x10000 exists only with several programs, and any value must still name one of
    // them.
    if (host->programCount() > 1) {
      ASSERT_TRUE(params.valueToText(host->plugin(), 0x10000, v, text, sizeof(text))) << v;
      const std::string name = text;
      EXPECT_TRUE(name == "Soft" || name == "Deep" || name == "Goa" || name == "DEFAULT") << v << ": " << name;
    }
  }
  // NaN gets no text at all, for a plain parameter and for the program parameter alike.
  EXPECT_FALSE(params.valueToText(host->plugin(), 0, kNaN, text, sizeof(text)));
  EXPECT_FALSE(params.valueToText(host->plugin(), 0x10000, kNaN, text, sizeof(text)));
  struct TextCase {
    const char* text;
    double expected;
  };
  // Typed text is clamped too: "-1" gives 0, "150" gives 1, "42" gives 0.42.
  for (const TextCase& c : {TextCase{"-1", 0.0}, TextCase{"150", 1.0}, TextCase{"42", 0.42}}) {
    double value = -9.0;
    ASSERT_TRUE(params.textToValue(host->plugin(), 0, c.text, &value)) << c.text;
    EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
  }
  // Value events beyond the range are held at its ends; NaN changes nothing.
  for (double v : {1e30, -7.0, kNaN}) host->setParameterAt(3, v, 0), host->setParameterAt(4, -v, 0);
  std::vector<float> left(kBlock), right(kBlock);
  // The queued value events take effect in this block, before the values are read.
  host->render({}, left.data(), right.data(), kBlock);
  double value = -1.0;
  ASSERT_TRUE(params.getValue(host->plugin(), 3, &value));
  EXPECT_EQ(value, 0.0);
  ASSERT_TRUE(params.getValue(host->plugin(), 4, &value));
  EXPECT_EQ(value, 1.0);
}

TEST_P(ClapSloppy, OnlyThisPluginsStateOfExactlyItsSizeLoads) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  // The factory lets the shared check load every other edition and offer its state to this one.
  sloppy::expectOnlyItsOwnStateLoads(
      edition, *host, [](const Edition& other) -> std::unique_ptr<InstrumentHost> { return load(other); });
}

TEST_P(ClapSloppy, MalformedOutputBuffersGetSilenceAndAnError) {
  const Edition& edition = GetParam();
  auto host = load(edition);
  // Both 64-bit channels share one buffer, so a single check covers both.
  std::vector<double> wide(kBlock, 7.0);
  double* wideChannels[2] = {wide.data(), wide.data()};
  struct Case {
    const char* name;
    uint32_t channels;
    bool nullChannel;
    bool only64;
  };
  for (const Case& c : {Case{"one channel", 1, false, false}, Case{"null channel", 2, true, false},
                        Case{"64-bit only", 2, false, true}}) {
    Block block;
    block.note(static_cast<int16_t>(edition.firstNote), 1.0);
    block.output.channelCount = c.channels;
    if (c.nullChannel) block.channels[1] = nullptr;
    if (c.only64) {
      block.output.data32 = nullptr;
      block.output.data64 = wideChannels;
    }
    // Each malformed layout must make process return an error.
    EXPECT_EQ(block.run(*host), clap::kProcessError) << c.name;
    for (uint32_t i = 0; i < kBlock; ++i) {
      if (c.only64) {
        ASSERT_EQ(wide[i], 0.0) << c.name;
        continue;
      }
      ASSERT_EQ(block.left[i], 0.0f) << c.name;
      // The left channel is always silenced; the right stays at 7 when it is absent from the
      // buffer or null, since there is nothing there to write.
      ASSERT_EQ(block.right[i], c.channels > 1 && !c.nullChannel ? 0.0f : 7.0f) << c.name;
    }
  }
}

// The same mapping as the VST3 edition: infinity is the loudest, the
// softest positive velocity plays at 1/127, NaN, 0 and below play nothing.
TEST_P(ClapSloppy, VelocitiesPlayAsTheyDoInVst3) {
  const Edition& edition = GetParam();
  // A fresh host for each velocity, so no voice still sounding from an earlier note affects the
  // peak.
  auto peakOf = [&](double velocity) {
    auto host = load(edition);
    Block block;
    block.note(static_cast<int16_t>(edition.firstNote), velocity);
    EXPECT_EQ(block.run(*host), clap::kProcessContinue);
    return block.peak();
  };
  const float loudest = peakOf(1.0), softest = peakOf(1.0 / 127.0);
  ASSERT_GT(loudest, 0.0f);
  ASSERT_GT(softest, 0.0f);
  // Infinity plays exactly as loud as 1.0, and a tiny positive velocity as soft as 1/127.
  EXPECT_EQ(peakOf(kInf), loudest);
  EXPECT_EQ(peakOf(1e-9), softest);
  // A peak of 0, not 7, means these notes still get a block fully written with silence.
  for (double silent : {kNaN, 0.0, -1.0}) EXPECT_EQ(peakOf(silent), 0.0f) << silent;
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapSloppy, testing::ValuesIn(sloppy::editions()),
                         [](const testing::TestParamInfo<Edition>& info) { return sloppy::editionName(info.param); });

}  // namespace
