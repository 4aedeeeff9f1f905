// Whole blocks through the plug-in against the scalar reference model:
// voices, sends and reverb sample for sample, program changes while voices
// sound, the dry sum with every send at 0, and the block-level edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "FactoryPrograms.h"
#include "ReferenceDrum2.h"
#include "TestHost.h"

using namespace brakkum2;

namespace {

// Index of the first frame where the two differ in bits, or -1.
int firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // The check compares bit patterns, not float values, so -0.0 against 0.0 counts as a difference
  // and two NaNs with the same bits count as equal.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return static_cast<int>(i);
  // When one vector is a prefix of the other, the result is the first frame past the shorter one:
  // sizes 3 and 5 with equal first three frames give 3.
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

// One block of a script that is played identically through the plug-in and the model.
struct Step {
  int frames;                            // block length
  std::vector<HostedDrum2::Note> notes;  // handed over before the block
  // Any negative value means no change, since the runner only acts on values of 0 or more.
  int program = -1;                      // program change before the block
};

// Plays the same steps through the plug-in and the model; every block must
// match in both outputs bit for bit.
void expectSameAsModel(HostedDrum2& host, ReferenceDrum2& model, const std::vector<Step>& steps) {
  // Counts blocks only so that a failure message can name the block.
  int block = 0;
  for (const Step& step : steps) {
    // The program changes before the step's notes, so those notes trigger with the new program's
    // values. The model reads that program's values from the plug-in's own bank, so this compares
    // rendering, not bank contents.
    if (step.program >= 0) {
      host.dispatch(effSetProgram, 0, step.program);
      model.switchProgram(host.plugin->getBank().values(step.program));
    }
    if (!step.notes.empty()) {
      // Notes go to both sides one at a time and in list order, so both see the same sequence when
      // several notes hit one voice.
      for (const auto& n : step.notes) {
        host.play({n});
        model.note(n.note, n.frame, n.velocity);
      }
    }
    // The plug-in's buffers are prefilled with 5.0 so that any frame it fails to overwrite shows
    // up as a mismatch; the model's block() overwrites its buffers itself.
    std::vector<float> l(static_cast<size_t>(step.frames), 5.0f), r(static_cast<size_t>(step.frames), 5.0f);
    std::vector<float> ml(static_cast<size_t>(step.frames)), mr(static_cast<size_t>(step.frames));
    host.process(l.data(), r.data(), step.frames);
    model.block(ml.data(), mr.data(), step.frames);
    // An ASSERT inside this helper returns from it at the first mismatching block, because every
    // later block would differ as well once the states diverge.
    ASSERT_EQ(firstDifference(l, ml), -1) << "first output, block " << block;
    ASSERT_EQ(firstDifference(r, mr), -1) << "second output, block " << block;
    ++block;
  }
}

// Builds count empty steps of the given length, which let the voices and the reverb run on with no
// new notes.
std::vector<Step> repeated(int frames, int count) {
  return std::vector<Step>(static_cast<size_t>(count), {frames, {}});
}

TEST(Drum2Render, EveryFactoryProgramMatchesTheModel) {
  // Each factory program gets a fresh host and model, so no voice or reverb state carries over
  // from one program to the next.
  for (int program = 0; program < 4; ++program) {
    HostedDrum2 host;
    host.dispatch(effSetProgram, 0, program);
    ReferenceDrum2 model(host.plugin->getBank().values(program));
    // This script covers a one-frame block, a note on the last frame of its block (332 of 333),
    // and note lists that are not sorted by frame.
    std::vector<Step> steps = {
        {512, {{36, 127, 0}, {40, 90, 100}}},
        {1, {{38, 60, 0}}},
        {333, {{41, 127, 332}, {43, 30, 17}}},
        {1000, {{45, 100, 999}, {36, 64, 400}}},  // restarts voice 1 mid-block
        {64, {{40, 127, 300}}},                   // starts two blocks later
    };
    // Six quiet 256-frame blocks follow, so decays and the reverb tail are compared as well.
    for (const Step& s : repeated(256, 6)) steps.push_back(s);
    expectSameAsModel(host, model, steps);
  }
}

TEST(Drum2Render, AtAnotherSampleRate) {
  HostedDrum2 host;
  // The rate arrives in the float argument of dispatch. The model is built for 96000 as well, so
  // its decay factors and pitch steps use the same rate.
  host.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
  ReferenceDrum2 model(host.plugin->getBank().values(0), 96000.0);
  std::vector<Step> steps = {{700, {{36, 127, 3}, {38, 127, 5}, {45, 127, 650}}}};
  for (const Step& s : repeated(700, 5)) steps.push_back(s);
  expectSameAsModel(host, model, steps);
}

TEST(Drum2Render, AProgramChangeWhileVoicesSound) {
  HostedDrum2 host;
  ReferenceDrum2 model(host.plugin->getBank().values(0));
  // This is the plug-in's voice 1 (note 38), kept so its inner state can be inspected around the
  // program change.
  Drum2Voice& voice1 = host.plugin->getEngine().voice(1);
  expectSameAsModel(host, model, {{256, {{36, 127, 0}, {38, 127, 0}, {40, 127, 10}}}, {256, {}}});
  // These are saved to show that the change leaves the pitch step alone and lets the tone envelope
  // keep decaying from where it stood.
  const float pitchStep = voice1.getPitchStep();
  const float toneEnv = voice1.getToneEnv();

  // Program 2 turns voice 1 to high-pass with full crush: the filter mode
  // acts at once, envelopes run on, pitch and depth wait for the next note.
  expectSameAsModel(host, model, {{256, {}, 2}});
  EXPECT_TRUE(voice1.isActive());
  EXPECT_EQ(voice1.getFilterTap(), Drum2Voice::kHighPass);
  EXPECT_EQ(voice1.getPitchStep(), pitchStep);
  // Below the saved value but above zero: the envelope ran on and was not reset, and the voice is
  // still sounding.
  EXPECT_LT(voice1.getToneEnv(), toneEnv);
  EXPECT_GT(voice1.getToneEnv(), 0.0f);

  // The script plays 128 frames in program 2, switches to 3, starts note 38 under program 3,
  // switches to 1 while that note sounds, then renders four tail blocks.
  std::vector<Step> steps = {{128, {}}, {128, {}, 3}, {128, {{38, 100, 0}}}, {300, {}, 1}};
  for (const Step& s : repeated(512, 4)) steps.push_back(s);
  expectSameAsModel(host, model, steps);
  // The note in program 3 took program 3's pitch; the change to program 1 kept it.
  const float pitch = host.plugin->getBank().values(3)[14 + kPitch];
  // This is the model's trigger formula at 44100: pitch squared times 1000, divided by the rate,
  // times 2 pi, computed in double and then rounded to float.
  EXPECT_EQ(voice1.getPitchStep(),
            static_cast<float>(static_cast<double>(pitch * pitch) * 1000.0 / 44100.0 * 6.283185307179586));
}

TEST(Drum2Render, AllSendsAtZeroGiveExactlyTheDrySum) {
  HostedDrum2 host;
  // Parameter 14 * v + kReverbSend is voice v's send. The model is built after these calls, from
  // the bank's current values for program 0.
  for (int v = 0; v < 6; ++v) host.effect->setParameter(host.effect, 14 * v + kReverbSend, 0.0f);
  ReferenceDrum2 model(host.plugin->getBank().values(0));
  // All six mapped notes start at frame 0.
  host.play({{36, 127, 0}, {38, 127, 0}, {40, 127, 0}, {41, 127, 0}, {43, 127, 0}, {45, 127, 0}});
  model.note(36, 0, 127), model.note(38, 0, 127), model.note(40, 0, 127);
  model.note(41, 0, 127), model.note(43, 0, 127), model.note(45, 0, 127);
  for (int block = 0; block < 20; ++block) {
    std::vector<float> l(512), r(512), ml(512), mr(512);
    host.process(l.data(), r.data(), 512);
    // With wet set to false the model skips the reverb entirely. Bit equality therefore shows that
    // the plug-in's reverb adds exactly nothing to the output when every send is 0.
    model.block(ml.data(), mr.data(), 512, false);  // dry only
    ASSERT_EQ(firstDifference(l, ml), -1) << block;
    ASSERT_EQ(firstDifference(r, mr), -1) << block;
  }
}

TEST(Drum2Render, TheWetTailOutlivesTheVoices) {
  HostedDrum2 host;
  host.dispatch(effSetProgram, 0, 2);  // voice 3 sends 0.54 to the reverb
  host.play({{40, 127, 0}});
  std::vector<float> l(1024), r(1024);
  int blocks = 0;
  // Renders until voice 2 (note 40) stops. The cap of 1000 blocks turns a voice that never ends
  // into a failed ASSERT instead of an endless loop.
  while (host.plugin->getEngine().voice(2).isActive() && blocks < 1000) {
    host.process(l.data(), r.data(), 1024);
    ++blocks;
  }
  ASSERT_FALSE(host.plugin->getEngine().voice(2).isActive());
  float previous = 0.0f;
  for (int block = 0; block < 40; ++block) {
    host.process(l.data(), r.data(), 1024);
    float energy = 0.0f;
    // Sum of squares over both outputs for this block.
    for (size_t i = 0; i < 1024; ++i) energy += l[i] * l[i] + r[i] * r[i];
    // Every block must still carry sound: the reverb tail lasts past the voice.
    EXPECT_GT(energy, 0.0f) << block;
    // Only blocks 7, 15, 23, 31 and 39 are compared, each against the previous compared block.
    // Block 7 has no predecessor, so the first comparison happens at block 15.
    if (block % 8 == 7) {
      if (previous > 0.0f) {
        EXPECT_LT(energy, previous) << block;
      }
      previous = energy;
    }
  }
}

TEST(Drum2Render, OutputsAreOverwritten) {
  HostedDrum2 host;
  // The 7 and -7 prefill shows that a block with no notes overwrites the outputs with zeros rather
  // than adding to them.
  std::vector<float> l(300, 7.0f), r(300, -7.0f);
  host.process(l.data(), r.data(), 300);
  for (size_t i = 0; i < 300; ++i) {
    EXPECT_EQ(l[i], 0.0f);
    EXPECT_EQ(r[i], 0.0f);
  }
}

TEST(Drum2Render, EmptyOrNegativeBlocksRenderNothing) {
  HostedDrum2 host;
  // The note waits 40 frames, so the voice stays pending until a block long enough to reach that
  // frame.
  host.play({{36, 127, 40}});
  std::vector<float> l(64, 3.0f), r(64, 3.0f);
  // Zero and negative lengths, down to INT32_MIN, the most negative VstInt32.
  for (VstInt32 frames : {0, -1, -64, INT32_MIN}) {
    host.process(l.data(), r.data(), frames);
    // The start delay still reads 40 and the voice is still pending, so nothing was counted down.
    EXPECT_EQ(host.plugin->getEngine().voice(0).getStartDelay(), 40) << frames;
    EXPECT_TRUE(host.plugin->getEngine().voice(0).isPending());
  }
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(l[i], 3.0f);
  // Missing buffers are not written either.
  float* none[2] = {nullptr, nullptr};
  // The first call passes null output pointers inside the array, the second passes a null array;
  // neither may render or count down the delay.
  host.effect->processReplacing(host.effect, nullptr, none, 64);
  host.effect->processReplacing(host.effect, nullptr, nullptr, 64);
  EXPECT_EQ(host.plugin->getEngine().voice(0).getStartDelay(), 40);
}

TEST(Drum2Render, SendBuffersAreSizedBeforeAudioAndOnlyGrow) {
  // The call log is cleared before the host is built, so the MIDI request counted below can only
  // come from this instance.
  TestHost::calls().clear();
  HostedDrum2 host;
  // Send capacity is 0 until a block size is known.
  EXPECT_EQ(host.plugin->getEngine().getSendCapacity(), 0);
  host.dispatch(effSetBlockSize, 0, 512);
  EXPECT_EQ(host.plugin->getEngine().getSendCapacity(), 512);
  // Switching on keeps the capacity and asks the host for MIDI exactly once.
  host.dispatch(effMainsChanged, 0, 1);
  EXPECT_EQ(host.plugin->getEngine().getSendCapacity(), 512);
  EXPECT_EQ(TestHost::count(audioMasterWantMidi), 1);

  struct Case {
    VstInt32 frames;
    int32_t capacity;
  };
  // A 128-frame block keeps 512, a 4096-frame block grows the capacity to 4096, and the later 512
  // and 1 keep 4096, so the capacity never shrinks.
  for (const Case& c : {Case{128, 512}, Case{512, 512}, Case{4096, 4096}, Case{512, 4096}, Case{1, 4096}}) {
    std::vector<float> l(static_cast<size_t>(c.frames)), r(static_cast<size_t>(c.frames));
    host.process(l.data(), r.data(), c.frames);
    EXPECT_EQ(host.plugin->getEngine().getSendCapacity(), c.capacity) << c.frames;
  }
}

}  // namespace
