// MIDI events through the plug-in's event call: which voices start, with
// which velocity and at which frame.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TrommexTestSupport.h"

using namespace trommex_test;
using trommex::kNumVoices;

namespace {

// Indices of the voices a note started (active and waiting for a frame).
std::vector<int> startedVoices(DrumPlugin& plugin) {
  std::vector<int> started;
  for (int v = 0; v < kNumVoices; ++v)
    if (plugin.getEngine().voice(v).isActive()) started.push_back(v);
  return started;
}

std::vector<int> voicesForNote(int note, DrumPlugin& plugin) {
  EventList events;
  // processEvents returns 1 here, and it returns 1 even for the list further down in which no
  // event starts a voice. The voices are read before any rendering.
  EXPECT_EQ(plugin.processEvents(events.noteOn(note, 100).get()), 1);
  return startedVoices(plugin);
}

#if TROMMEX_FIXED_NOTE

TEST(NoteMap, FixedNotesStartOneVoiceEach) {
  // In this build each voice answers one fixed note from this table. Every note from 0 to 127 is
  // tried on a fresh plug-in, so a note outside the table, such as 37, starts nothing, and 48
  // starts only voice 7.
  const int notes[kNumVoices] = {36, 38, 40, 41, 43, 45, 47, 48};
  for (int note = 0; note < 128; ++note) {
    DrumPlugin plugin(nullptr);
    std::vector<int> expected;
    for (int v = 0; v < kNumVoices; ++v)
      if (notes[v] == note) expected.push_back(v);
    EXPECT_EQ(voicesForNote(note, plugin), expected) << "note " << note;
  }
  DrumPlugin plugin(nullptr);
  EXPECT_TRUE(voicesForNote(37, plugin).empty());
  EXPECT_EQ(voicesForNote(48, plugin), std::vector<int>{7});
}

#else

TEST(NoteMap, DefaultNotesOfThePerNoteBuild) {
  struct Case {
    int note;
    std::vector<int> voices;
  };
  // One note may start several voices: 42 starts voices 2 and 7. Notes not among the defaults,
  // including the range ends 0 and 127, start none.
  const Case cases[] = {{36, {0}}, {39, {1}}, {42, {2, 7}}, {46, {3}}, {40, {4}}, {45, {5}},
                        {44, {6}}, {41, {}},  {37, {}},     {100, {}}, {0, {}},   {127, {}}};
  for (const Case& c : cases) {
    DrumPlugin plugin(nullptr);
    EXPECT_EQ(voicesForNote(c.note, plugin), c.voices) << "note " << c.note;
  }
}

TEST(NoteMap, NoteValueTimesHundredTruncatedInFloat) {
  struct Case {
    float value;
    int answers;
    int notAnswered;
  };
  // 0.53 and 0.59 land just below 53 and 59 as float products.
  const Case cases[] = {{0.53f, 52, 53}, {0.59f, 58, 59}, {0.365f, 36, 37}, {1.0f, 100, 99},
                        {0.0f, 0, 1},    {0.004f, 0, 1},  {1.27f, 100, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Note value " + std::to_string(c.value));
    DrumPlugin plugin(nullptr);
    // Every voice's Note slot is first moved to 0.9, away from all the notes tried here. This
    // leaves only voice 0, whose Note slot is index kNote, able to answer.
    for (int v = 0; v < kNumVoices; ++v) plugin.setParameter(v * kSlotsPerVoice + trommex::kNote, 0.9f);
    plugin.setParameter(trommex::kNote, c.value);
    // 0.365 gives 36.5, truncated to 36. 1.27 is held at 1.0 and answers 100, not 127. 0.004 gives
    // 0.4 and answers note 0.
    EXPECT_EQ(voicesForNote(c.notAnswered, plugin), std::vector<int>{});
    EXPECT_EQ(voicesForNote(c.answers, plugin), std::vector<int>{0});
  }
}

TEST(NoteMap, NotesAboveHundredReachNoVoiceWithValuesUpToOne) {
  DrumPlugin plugin(nullptr);
  for (int v = 0; v < kNumVoices; ++v) plugin.setParameter(v * kSlotsPerVoice + trommex::kNote, 1.0f);
  for (int note = 101; note < 128; ++note) EXPECT_TRUE(voicesForNote(note, plugin).empty()) << "note " << note;
  // A value of 1.0 yields note 100, the highest note reachable, which all 8 voices now answer.
  EXPECT_EQ(voicesForNote(100, plugin).size(), 8u);
}

#endif

TEST(NoteEvents, VelocityIsScaledByOneOver128) {
  // Dividing by 128 is exact in float, so the tone and noise envelopes can be compared exactly;
  // velocity 127 never reaches 1.
  const std::pair<int, float> cases[] = {{64, 0.5f}, {127, 0.9921875f}, {1, 0.0078125f}, {100, 0.78125f}};
  for (auto [velocity, scaled] : cases) {
    DrumPlugin plugin(nullptr);
    EventList events;
    plugin.processEvents(events.noteOn(36, velocity).get());
    EXPECT_EQ(plugin.getEngine().voice(0).getToneEnv(), scaled) << "velocity " << velocity;
    EXPECT_EQ(plugin.getEngine().voice(0).getNoiseEnv(), scaled) << "velocity " << velocity;
  }
}

TEST(NoteEvents, AnyChannelPlaysAndDataBytesAreMaskedToSevenBits) {
  DrumPlugin plugin(nullptr);
  EventList events;
  // Channel 16; note 36 + 128 and velocity 64 + 128 in the data bytes.
  plugin.processEvents(events.midi(0, 0x9F, 36 | 0x80, 64 | 0x80).get());
  EXPECT_EQ(startedVoices(plugin), std::vector<int>{0});
  EXPECT_EQ(plugin.getEngine().voice(0).getToneEnv(), 0.5f);
}

TEST(NoteEvents, VelocityZeroNoteOffControlChangeAndOtherEventsStartNothing) {
  DrumPlugin plugin(nullptr);
  EventList events;
  events
      .midi(0, 0x90, 36, 0)                     // note-on, velocity 0
      .midi(0, 0x80, 36, 100)                   // note-off
      .midi(0, 0xB0, 36, 100)                   // control change
      .midi(0, 0xA0, 36, 100)                   // aftertouch
      .other(kVstSysExType, 0, 0x90, 36, 100);  // not a MIDI event
  // The call still returns 1, though none of the five events starts a voice.
  EXPECT_EQ(plugin.processEvents(events.get()), 1);
  EXPECT_TRUE(startedVoices(plugin).empty());
}

TEST(NoteEvents, NoteOffAndVelocityZeroLeaveASoundingVoiceAlone) {
  const int block = 256;
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  ReferenceVoice reference(engine.params, engine.sampleRate, engine.noiseGenerator().state());
  EventList start;
  plugin.processEvents(start.noteOn(36, 90, 0).get());
  reference.trigger(90 * 0.0078125f);
  for (int b = 0; b < 8; ++b) {
    if (b == 2 || b == 5) {
      EventList stop;
      // A note-off at frame 10 and a velocity-0 note-on at frame 20 are sent before blocks 2 and
      // 5. The output stays bit-equal to a reference that was never stopped, across all 8 blocks
      // of 256.
      plugin.processEvents(stop.midi(10, 0x80, 36, 64).midi(20, 0x90, 36, 0).get());
    }
    const Stereo out = renderPlugin(plugin, block, block);
    for (int i = 0; i < block; ++i) {
      float first, second;
      reference.frame(first, second);
      ASSERT_TRUE(sameBits(out.first[static_cast<size_t>(i)], first) &&
                  sameBits(out.second[static_cast<size_t>(i)], second))
          << "block " << b << ", frame " << i;
    }
  }
}

TEST(NoteEvents, StartDelayOf300InBlocksOf128StartsAtFrame44OfTheThirdBlock) {
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  DrumVoice& voice = engine.voice(0);
  ReferenceVoice reference(engine.params, engine.sampleRate, engine.noiseGenerator().state());
  EventList events;
  plugin.processEvents(events.noteOn(36, 127, 300).get());
  reference.trigger(0.9921875f);

  const Stereo out = renderPlugin(plugin, 128, 128);
  EXPECT_TRUE(voice.isPending());
  // The 300-frame delay counts down by each block's length: 300 - 128 = 172 after the first block,
  // then 172 - 128 = 44 after the second, with the voice still pending.
  EXPECT_EQ(voice.getStartDelay(), 172);
  const Stereo second = renderPlugin(plugin, 128, 128);
  EXPECT_TRUE(voice.isPending());
  EXPECT_EQ(voice.getStartDelay(), 44);
  const Stereo third = renderPlugin(plugin, 128, 128);
  EXPECT_FALSE(voice.isPending());
  EXPECT_TRUE(voice.isActive());
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(out.first[static_cast<size_t>(i)], 0.0f);
    EXPECT_EQ(second.first[static_cast<size_t>(i)], 0.0f);
    EXPECT_EQ(second.second[static_cast<size_t>(i)], 0.0f);
  }
  for (int i = 0; i < 128; ++i) {
    float first = 0.0f, other = 0.0f;
    // Frames 0 to 43 of the third block stay silent and the reference starts at frame 44. The
    // check on third.first[44] shows that sound begins exactly there.
    if (i >= 44) reference.frame(first, other);
    ASSERT_TRUE(sameBits(third.first[static_cast<size_t>(i)], first) &&
                sameBits(third.second[static_cast<size_t>(i)], other))
        << "frame " << i;
  }
  EXPECT_NE(third.first[44], 0.0f);
}

TEST(NoteEvents, TwoNoteOnsForOneVoiceInOneListStartItOnceAtTheLaterFrame) {
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  ReferenceVoice reference(engine.params, engine.sampleRate, engine.noiseGenerator().state());
  EventList events;
  plugin.processEvents(events.noteOn(36, 100, 10).noteOn(36, 40, 50).get());
  // Only the later note-on counts. The reference is triggered once with 40/128 and silence is
  // expected before frame 50, so the note-on at frame 10 never sounds.
  reference.trigger(40 * 0.0078125f);
  const Stereo out = renderPlugin(plugin, 512, 512);
  for (int i = 0; i < 512; ++i) {
    float first = 0.0f, second = 0.0f;
    if (i >= 50) reference.frame(first, second);
    ASSERT_TRUE(sameBits(out.first[static_cast<size_t>(i)], first) &&
                sameBits(out.second[static_cast<size_t>(i)], second))
        << "frame " << i;
  }
}

TEST(NoteEvents, RetriggeringASoundingVoiceRestartsItAtTheNewFrame) {
  DrumPlugin plugin(nullptr);
  DrumEngine& engine = plugin.getEngine();
  // The restart keeps the filter's state, so the reference plays the same
  // first note before it is restarted.
  ReferenceVoice reference(engine.params, engine.sampleRate, engine.noiseGenerator().state());
  EventList first;
  plugin.processEvents(first.noteOn(36, 127).get());
  // The first note sounds for 1000 frames in blocks of 250 while the reference renders the same
  // 1000 frames. Envelopes, filter and noise state therefore agree when the retrigger arrives.
  renderPlugin(plugin, 1000, 250);
  reference.trigger(0.9921875f);
  float a, b;
  for (int i = 0; i < 1000; ++i) reference.frame(a, b);
  EventList again;
  plugin.processEvents(again.noteOn(36, 64, 100).get());
  reference.trigger(0.5f);
  const Stereo out = renderPlugin(plugin, 256, 256);
  for (int i = 0; i < 256; ++i) {
    float l = 0.0f, r = 0.0f;
    // Frames 0 to 99 are expected silent. Once retriggered, the voice gives no output until its
    // new start frame, then restarts with an envelope of 0.5.
    if (i >= 100) reference.frame(l, r);
    ASSERT_TRUE(sameBits(out.first[static_cast<size_t>(i)], l) && sameBits(out.second[static_cast<size_t>(i)], r))
        << "frame " << i;
  }
}

TEST(NoteEvents, NegativeFrameOffsetStartsAtFrameZero) {
  // Negative offsets, down to INT_MIN, start the note at frame 0 of the first block, so all 384
  // frames match the reference from the first one.
  for (int32_t delta : {-1, -500, INT_MIN}) {
    SCOPED_TRACE("deltaFrames " + std::to_string(delta));
    DrumPlugin plugin(nullptr);
    DrumEngine& engine = plugin.getEngine();
    ReferenceVoice reference(engine.params, engine.sampleRate, engine.noiseGenerator().state());
    EventList events;
    plugin.processEvents(events.noteOn(36, 127, delta).get());
    reference.trigger(0.9921875f);
    const Stereo out = renderPlugin(plugin, 384, 128);
    for (int i = 0; i < 384; ++i) {
      float first, second;
      reference.frame(first, second);
      ASSERT_TRUE(sameBits(out.first[static_cast<size_t>(i)], first) &&
                  sameBits(out.second[static_cast<size_t>(i)], second))
          << "frame " << i;
    }
  }
}

}  // namespace
