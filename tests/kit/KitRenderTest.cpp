// One instrument build's kit setup through the Instrument interface: the
// main pair with the defaults, voices and the reverb return on pairs of
// their own, choke groups, notes and the channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ChokeFade.h"
#include "Instrument.h"
#include "InstrumentBuild.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 256;
constexpr int kBlocks = 40;

std::unique_ptr<Instrument> make() {
  std::unique_ptr<Instrument> instrument(instrumentBuildWithoutEditor().make(kRate));
  instrument->reserveFrames(kBlock);
  return instrument;
}

int voices() {
  return instrumentBuildWithoutEditor().description.voices;
}

bool hasReturn() {
  return make()->kitSetup().hasReturn();
}

// Every pair the instrument can render into, kBlocks blocks long.
struct Pairs {
  std::vector<float> main[2];
  std::vector<float> voice[KitSetup::kMaxVoices][2];
  std::vector<float> reverb[2];
  Pairs() {
    for (auto& c : main) c.assign(kBlock * kBlocks, 0.0f);
    for (auto& pair : voice)
      for (auto& c : pair) c.assign(kBlock * kBlocks, 0.0f);
    for (auto& c : reverb) c.assign(kBlock * kBlocks, 0.0f);
  }
};

// A note for every voice, each at a frame of its own, then again later.
struct Hit {
  int block;
  int voice;
  int32_t frame;
};
std::vector<Hit> pattern() {
  std::vector<Hit> hits;
  for (int v = 0; v < voices(); ++v) hits.push_back({v, v, 17 * v + 5});
  for (int v = 0; v < voices(); ++v) hits.push_back({12 + 2 * v, voices() - 1 - v, 31 * v});
  return hits;
}

// Renders the pattern through renderPairs, offering the pairs `offered`
// says (bit v: voice v; bit kMaxVoices: the return).
void renderPattern(Instrument& instrument, Pairs& out, unsigned offered, const std::vector<Hit>& hits) {
  for (int b = 0; b < kBlocks; ++b) {
    for (const Hit& hit : hits)
      if (hit.block == b) instrument.playNote(-1, instrument.voiceNote(hit.voice), 100, hit.frame);
    const size_t at = static_cast<size_t>(b) * kBlock;
    OutputPairs pairs;
    pairs.main[0] = out.main[0].data() + at;
    pairs.main[1] = out.main[1].data() + at;
    for (int v = 0; v < KitSetup::kMaxVoices; ++v)
      if (offered >> v & 1)
        for (int c = 0; c < 2; ++c) pairs.voice[v][c] = out.voice[v][c].data() + at;
    if (offered >> KitSetup::kMaxVoices & 1)
      for (int c = 0; c < 2; ++c) pairs.reverb[c] = out.reverb[c].data() + at;
    instrument.renderPairs(pairs, kBlock);
  }
}

// The same through noteOn and render, as the VST 2.4 edition plays.
void renderPlain(Instrument& instrument, std::vector<float> (&out)[2], const std::vector<Hit>& hits) {
  for (auto& c : out) c.assign(kBlock * kBlocks, 0.0f);
  for (int b = 0; b < kBlocks; ++b) {
    for (const Hit& hit : hits)
      if (hit.block == b) instrument.noteOn(instrument.voiceNote(hit.voice), 100, hit.frame);
    const size_t at = static_cast<size_t>(b) * kBlock;
    instrument.render(out[0].data() + at, out[1].data() + at, kBlock);
  }
}

constexpr unsigned kAllPairs = (1u << (KitSetup::kMaxVoices + 1)) - 1;

bool silent(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, samples.size());
  return std::all_of(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to),
                     [](float s) { return s == 0.0f; });
}

TEST(KitRender, DefaultsGiveTheStereoRenderBitForBitWhateverPairsAreOffered) {
  std::vector<float> plain[2];
  renderPlain(*make(), plain, pattern());
  ASSERT_FALSE(silent(plain[0]));
  for (const unsigned offered : {0u, kAllPairs}) {
    Pairs out;
    renderPattern(*make(), out, offered, pattern());
    EXPECT_EQ(out.main[0], plain[0]);
    EXPECT_EQ(out.main[1], plain[1]);
    for (const auto& pair : out.voice) EXPECT_TRUE(silent(pair[0]) && silent(pair[1]));
  }
}

TEST(KitRender, VoicesOnTheirOwnPairsSumToTheMix) {
  std::vector<float> plain[2];
  renderPlain(*make(), plain, pattern());
  // Every second voice apart (and the return), then every voice.
  for (const unsigned apart : {0x55u | (1u << KitSetup::kMaxVoices), kAllPairs}) {
    std::unique_ptr<Instrument> instrument = make();
    for (int v = 0; v < voices(); ++v)
      if (apart >> v & 1) {
        ASSERT_TRUE(instrument->kitSetup().setOutput(v, KitSetup::kOwn));
      }
    if (hasReturn()) {
      ASSERT_TRUE(instrument->kitSetup().setReturnOutput(KitSetup::kOwn));
    }
    Pairs out;
    renderPattern(*instrument, out, kAllPairs, pattern());

    double worst = 0.0, peak = 0.0;
    for (int c = 0; c < 2; ++c)
      for (size_t i = 0; i < plain[c].size(); ++i) {
        double sum = out.main[c][i];
        for (int v = 0; v < voices(); ++v) sum += out.voice[v][c][i];
        sum += out.reverb[c][i];
        worst = std::max(worst, std::fabs(sum - plain[c][i]));
        peak = std::max(peak, std::fabs(static_cast<double>(plain[c][i])));
      }
    // The same terms in other sums: float rounding of the mix's level.
    EXPECT_LE(worst, peak * 1e-6) << "apart " << apart;
    for (int v = 0; v < voices(); ++v) {
      // Nothing before the voice's first note (of its own or of a voice on
      // the same note).
      size_t start = SIZE_MAX;
      for (const Hit& hit : pattern())
        if (instrument->voiceNote(hit.voice) == instrument->voiceNote(v))
          start = std::min(start, static_cast<size_t>(hit.block) * kBlock + static_cast<size_t>(hit.frame));
      if (apart >> v & 1) {
        EXPECT_TRUE(silent(out.voice[v][0], 0, start)) << "voice " << v;
        EXPECT_FALSE(silent(out.voice[v][0], start)) << "voice " << v;
      } else {
        EXPECT_TRUE(silent(out.voice[v][0]) && silent(out.voice[v][1])) << "voice " << v;
      }
    }
    if (hasReturn()) {
      EXPECT_FALSE(silent(out.reverb[0]));
    }
    if (apart == kAllPairs && !hasReturn()) {
      EXPECT_TRUE(silent(out.main[0]) && silent(out.main[1]));
    }
  }
}

TEST(KitRender, AVoiceSetApartWithoutAPairPlaysOnTheMainPair) {
  std::vector<float> plain[2];
  renderPlain(*make(), plain, pattern());
  std::unique_ptr<Instrument> instrument = make();
  for (int v = 0; v < voices(); ++v) instrument->kitSetup().setOutput(v, KitSetup::kOwn);
  instrument->kitSetup().setReturnOutput(KitSetup::kOwn);
  Pairs out;
  renderPattern(*instrument, out, 0, pattern());
  EXPECT_EQ(out.main[0], plain[0]);
  EXPECT_EQ(out.main[1], plain[1]);
}

TEST(KitRender, ChokeFadesTheGroupWithinTheFadeAndNoFasterStepThanItAllows) {
  // The last voice sounds; the one before it, of its group, starts at
  // chokeAt. The last voice renders after every other, so it draws the same
  // noise with and without the choke.
  const int last = voices() - 1, choker = voices() - 2;
  const int32_t chokeAt = 3 * kBlock + 100;
  const std::vector<Hit> hits = {{0, last, 10}, {3, choker, 100}};
  const int32_t fade = ChokeFade::lengthAt(kRate);
  Pairs free, choked;
  for (const bool choke : {false, true}) {
    std::unique_ptr<Instrument> instrument = make();
    for (int v = 0; v < voices(); ++v) instrument->kitSetup().setOutput(v, KitSetup::kOwn);
    if (choke) {
      instrument->kitSetup().setChoke(choker, 3);
      instrument->kitSetup().setChoke(last, 3);
    }
    renderPattern(*instrument, choke ? choked : free, kAllPairs, hits);
  }
  for (int c = 0; c < 2; ++c) {
    const std::vector<float>& a = free.voice[last][c];
    const std::vector<float>& b = choked.voice[last][c];
    for (int32_t i = 0; i < chokeAt; ++i) ASSERT_EQ(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]) << i;
    float peak = 0.0f, ownStep = 0.0f, step = 0.0f;
    for (int32_t i = chokeAt; i < chokeAt + fade; ++i) {
      const size_t k = static_cast<size_t>(i);
      EXPECT_LE(std::fabs(b[k]), std::fabs(a[k])) << i;
      peak = std::max(peak, std::fabs(a[k]));
      ownStep = std::max(ownStep, std::fabs(a[k] - a[k - 1]));
      step = std::max(step, std::fabs(b[k] - b[k - 1]));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_LE(step, ownStep + peak / static_cast<float>(fade) + 1e-6f);
    // Gone within the fade, and for good.
    EXPECT_TRUE(silent(b, static_cast<size_t>(chokeAt + fade - 1))) << "channel " << c;
    EXPECT_FALSE(silent(a, static_cast<size_t>(chokeAt + fade)));
    // The choking voice itself plays on, the same up to the block in which
    // the fade ends (later the voices share out the noise otherwise).
    const size_t fadeEnds = (static_cast<size_t>(chokeAt + fade) / kBlock + 1) * kBlock;
    EXPECT_TRUE(std::equal(free.voice[choker][c].begin(), free.voice[choker][c].begin() + static_cast<long>(fadeEnds),
                           choked.voice[choker][c].begin()));
    EXPECT_FALSE(silent(choked.voice[choker][c], fadeEnds));
  }
}

TEST(KitRender, VoicesOutsideTheGroupPlayOn) {
  const std::vector<Hit> hits = {{0, 2, 10}, {0, 0, 20}, {3, 1, 100}};
  Pairs free, choked;
  for (const bool choke : {false, true}) {
    std::unique_ptr<Instrument> instrument = make();
    for (int v = 0; v < voices(); ++v) instrument->kitSetup().setOutput(v, KitSetup::kOwn);
    if (choke) {
      instrument->kitSetup().setChoke(1, 1);
      instrument->kitSetup().setChoke(0, 2);  // another group
    }
    renderPattern(*instrument, choke ? choked : free, kAllPairs, hits);
  }
  EXPECT_EQ(free.voice[0][0], choked.voice[0][0]);
  EXPECT_EQ(free.voice[2][0], choked.voice[2][0]);
}

// The voices that sound on their pairs after one note.
unsigned voicesStartedBy(Instrument& instrument, int channel, int note) {
  for (int v = 0; v < voices(); ++v) instrument.kitSetup().setOutput(v, KitSetup::kOwn);
  instrument.playNote(channel, note, 127, 0);
  Pairs out;
  renderPattern(instrument, out, kAllPairs, {});
  unsigned sounding = 0;
  for (int v = 0; v < voices(); ++v)
    if (!silent(out.voice[v][0])) sounding |= 1u << v;
  return sounding;
}

TEST(KitRender, NotesAndChannelAsSet) {
  std::unique_ptr<Instrument> instrument = make();
  const int first = instrument->voiceNote(0);
  ASSERT_GE(first, 0);
  unsigned answering = 0;
  for (int v = 0; v < voices(); ++v)
    if (instrument->voiceNote(v) == first) answering |= 1u << v;
  EXPECT_EQ(voicesStartedBy(*make(), -1, first), answering);

  // A channel set: only its notes (and those that name none) are heard.
  std::unique_ptr<Instrument> onTen = make();
  ASSERT_TRUE(onTen->kitSetup().setChannel(10));
  EXPECT_EQ(voicesStartedBy(*onTen, 0, first), 0u);
  std::unique_ptr<Instrument> onTenAgain = make();
  onTenAgain->kitSetup().setChannel(10);
  EXPECT_EQ(voicesStartedBy(*onTenAgain, 9, first), answering);

  // A note set in the setup (the builds with fixed notes); the per-note
  // build's Note parameter chooses instead, and the setup refuses a note.
  std::unique_ptr<Instrument> moved = make();
  if (moved->kitSetup().notesFromParameters()) {
    EXPECT_FALSE(moved->kitSetup().setNote(0, 60));
    return;
  }
  ASSERT_TRUE(moved->kitSetup().setNote(0, 60));
  EXPECT_EQ(moved->voiceNote(0), 60);
  std::unique_ptr<Instrument> movedAgain = make();
  movedAgain->kitSetup().setNote(0, 60);
  EXPECT_EQ(voicesStartedBy(*moved, -1, 60), 1u);
  EXPECT_EQ(voicesStartedBy(*movedAgain, -1, first), answering & ~1u);
}

}  // namespace
