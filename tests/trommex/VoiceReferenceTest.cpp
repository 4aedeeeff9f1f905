// A rendered voice against the plain reference, sample for sample, and the
// same note rendered in different block sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "TrommexTestSupport.h"

using namespace trommex_test;

namespace {

//                 Pitch  ModAmt ModRte    Rel    Vol  Filter Cut       Res   NRel   NVol   Pan    Crush  Vol
const VoiceSetup kSetups[] = {
    {"kick, low-pass",
     {0.16f, 0.07f, 0.0f, 0.735f, 1.0f, 0.0f, 0.445001f, 0.01f, 0.0f, 0.0f, 0.51f, 0.0f, 1.0f},
     0,
     0.9921875f,
     0,
     44100.0},
    {"snare, high-pass, crushed",
     {0.27f, 0.025f, 0.315001f, 0.56f, 1.0f, 0.1f, 0.060001f, 0.0f, 0.575f, 0.375f, 0.3f, 0.4f, 0.9f},
     1,
     0.5f,
     37,
     48000.0},
    {"band-pass, long start delay",
     {0.21f, 0.5f, 0.9f, 0.6f, 0.5f, 0.2f, 0.5f, 0.3f, 0.7f, 0.8f, 0.8f, 0.8f, 1.0f},
     4,
     0.25f,
     1000,
     96000.0},
    {"notch, fully crushed",
     {0.5f, 0.2f, 0.5f, 0.8f, 1.0f, 0.3f, 0.2f, 0.6f, 0.3f, 0.6f, 0.0f, 1.0f, 0.7f},
     7,
     0.8203125f,
     5,
     22050.0},
    {"held pitch sweep",
     {0.1f, 0.3f, 1.0f, 0.7f, 0.8f, 0.0f, 0.8f, 0.2f, 0.5f, 0.2f, 0.65f, 0.5f, 1.0f},
     3,
     0.7109375f,
     130,
     44100.0},
    {"noise only, high-pass",
     {0.21f, 0.0f, 0.0f, 0.245f, 0.0f, 0.1f, 0.775f, 0.09f, 0.16f, 0.53f, 0.505f, 0.0f, 1.0f},
     2,
     0.9f,
     0,
     44100.0},
};

// Velocities 105/128 and 91/128 are among those where velocity x 0.99 in
// float and in double round apart; the set-ups hold the voice to float.
const int kBlockSizes[] = {1, 64, 512, 4096};

// Runs each of the six set-ups at each of the four block sizes through expectMatchesReference, 24
// runs in all. They cover all four filter choices, crushing, start delays from 0 to 1000 frames
// and rates from 22050 to 96000.
TEST(VoiceReference, EveryFilterOutputCrusherAndStartDelayMatchTheFormulas) {
  for (const VoiceSetup& setup : kSetups)
    for (int block : kBlockSizes) expectMatchesReference(setup, block);
}

// The kick and band-pass set-ups are rendered for three seconds at each block size. Every render
// must equal the block-1 render bit for bit up to the earliest frame where any render falls silent
// for good. Past that frame the renders may differ, since a voice switches off only at a block
// end.
TEST(VoiceReference, BlockSizeChangesNothingUntilTheVoiceSwitchesOff) {
  for (const VoiceSetup& setup : {kSetups[0], kSetups[2]}) {
    SCOPED_TRACE(setup.name);
    const int frames = 3 * static_cast<int>(setup.sampleRate);
    std::vector<Stereo> renders;
    std::vector<int> silentFrom;
    for (int block : kBlockSizes) {
      DrumEngine engine(setup.sampleRate);
      writeVoice(engine.params, setup.voice, setup.values);
      // Storing index 100 makes every voice re-select its filter, so the band-pass set-up is heard
      // as band-pass.
      engine.parameterUpdated(100);
      engine.voice(setup.voice).trigger(setup.delay, setup.velocity);
      renders.push_back(renderEngine(engine, frames, block));
      // The voice goes silent at the end of a block: find where.
      int last = frames;
      // Walks back over trailing frames that are zero on both outputs, leaving last as the number
      // of frames up to the last sounding one.
      while (last > 0 && renders.back().first[static_cast<size_t>(last - 1)] == 0.0f &&
             renders.back().second[static_cast<size_t>(last - 1)] == 0.0f)
        --last;
      // More than 4096 silent frames must follow, so the voice had switched off well before the
      // render ended.
      ASSERT_LT(last, frames - 4096) << "the note must end inside the render";
      silentFrom.push_back(last);
    }
    const int common = *std::min_element(silentFrom.begin(), silentFrom.end());
    // The compared stretch must reach more than 1000 frames past the start delay (beyond frame
    // 2000 for the delay of 1000), so real sound is compared.
    ASSERT_GT(common, setup.delay + 1000);
    for (size_t r = 1; r < renders.size(); ++r)
      for (int i = 0; i < common; ++i) {
        ASSERT_TRUE(sameBits(renders[r].first[static_cast<size_t>(i)], renders[0].first[static_cast<size_t>(i)]) &&
                    sameBits(renders[r].second[static_cast<size_t>(i)], renders[0].second[static_cast<size_t>(i)]))
            << "blocks of " << kBlockSizes[r] << " differ from blocks of 1 at frame " << i;
      }
  }
}

// A plugin never given a rate runs at 44100. Note 36 at velocity 127 must then match a reference
// voice at that rate, triggered at 127/128, sample for sample.
TEST(VoiceReference, BeforeAnyRateArrivesTheEngineRunsAt44100) {
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  EXPECT_EQ(engine.sampleRate, 44100.0);
  ReferenceVoice reference(engine.params, 44100.0, engine.noiseGenerator().state());
  EventList events;
  plugin.processEvents(events.noteOn(36, 127).get());
  reference.trigger(0.9921875f);
  const Stereo out = renderPlugin(plugin, 2048, 256);
  for (size_t i = 0; i < out.first.size(); ++i) {
    float first, second;
    reference.frame(first, second);
    ASSERT_TRUE(sameBits(out.first[i], first) && sameBits(out.second[i], second)) << "frame " << i;
  }
  // A nonzero peak on the first output keeps the match from being silence against silence.
  EXPECT_NE(*std::max_element(out.first.begin(), out.first.end()), 0.0f);
}

}  // namespace
