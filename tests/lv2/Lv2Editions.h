// The three plug-ins of the LV2 edition beside their VST 2.4 builds, and a
// way to drive either through the same script of notes and parameter
// changes, block by block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Lv2Instrument.h"
#include "PluginHost.h"

namespace lv2_test {

struct Edition {
  const char* name;
  const char* vstPath;
  const char* bundle;
  const char* uri;
  int parameters;
  std::vector<int> notes;  // the notes its voices answer with the defaults
  int filterSlot;          // a filter choice and a value that selects another output
  float otherFilter;
  int slotsPerVoice;
};

inline const std::vector<Edition>& editions() {
  static const std::vector<Edition> all = {
      {"Trommex",
       TROMMEX_VST,
       TROMMEX_LV2,
       "https://grumvald.example/plugins/trommex",
       112,
       {36, 39, 42, 46, 40, 45, 44},
       5,
       0.2f,
       14},
      {"TrommexFixed",
       TROMMEX_FIXED_VST,
       TROMMEX_FIXED_LV2,
       "https://grumvald.example/plugins/trommex-fixed",
       104,
       {36, 38, 40, 41, 43, 45, 47, 48},
       5,
       0.3f,
       13},
      {"Brakkum2",
       BRAKKUM2_VST,
       BRAKKUM2_LV2,
       "https://grumvald.example/plugins/brakkum2",
       84,
       {36, 38, 40, 41, 43, 45},
       7,
       1.0f,
       14},
  };
  return all;
}

inline void PrintTo(const Edition& edition, std::ostream* out) {
  *out << edition.name;
}

struct ScriptNote {
  int64_t frame;
  uint8_t status;  // 0x9n note-on, 0x8n note-off
  uint8_t note;
  uint8_t velocity;
};

struct ScriptChange {
  int64_t frame;  // applied before the first block starting at or after it
  int index;
  float value;
};

struct Script {
  std::vector<ScriptNote> notes;  // sorted by frame
  std::vector<ScriptChange> changes;
  int64_t length = 0;
};

/// Every note of the edition several times at odd frames on changing
/// channels and velocities, note-offs and a velocity-0 note-on among them,
/// and parameter changes between blocks: pitch, a filter choice, cutoff,
/// pan, a level, and (per-note Trommex) a Note value that moves a voice.
inline Script busyScript(const Edition& edition) {
  Script script;
  script.length = 24000;
  const int slots = edition.slotsPerVoice;
  int channel = 0;
  for (int round = 0; round < 4; ++round) {
    const int64_t base = 1 + round * 5003;
    for (size_t i = 0; i < edition.notes.size(); ++i) {
      const auto velocity = static_cast<uint8_t>(1 + (37 * (i + 3 * round)) % 127);
      script.notes.push_back({base + 37 * static_cast<int64_t>(i), static_cast<uint8_t>(0x90 | (channel++ & 15)),
                              static_cast<uint8_t>(edition.notes[i]), velocity});
    }
    // A note-off and a note-on of velocity 0: neither does anything.
    script.notes.push_back({base + 401, 0x80, static_cast<uint8_t>(edition.notes[0]), 64});
    script.notes.push_back({base + 403, 0x92, static_cast<uint8_t>(edition.notes[1]), 0});
    // The same voice twice close together: in long blocks, the later wins.
    script.notes.push_back({base + 2001, 0x95, static_cast<uint8_t>(edition.notes[2]), 127});
    script.notes.push_back({base + 2017, 0x9F, static_cast<uint8_t>(edition.notes[2]), 99});
  }
  std::stable_sort(script.notes.begin(), script.notes.end(),
                   [](const ScriptNote& a, const ScriptNote& b) { return a.frame < b.frame; });
  script.changes = {
      {3000, 0, 0.31f},                                         // voice 1 pitch
      {4500, slots + edition.filterSlot, edition.otherFilter},  // voice 2 filter output
      {6001, slots * 2 + 6, 0.4f},                              // voice 3: Cut / Noise Volume
      {9000, slots + 10, 0.15f},                                // voice 2: Pan / Crush
      {12000, 4, 0.5f},                                         // voice 1 tone level
      {15000, 0, 1.7f},                                         // out of range, still a value to take
  };
  if (edition.parameters == 112) script.changes.push_back({7000, 14 + 13, 0.36f});  // voice 2 answers note 36
  std::stable_sort(script.changes.begin(), script.changes.end(),
                   [](const ScriptChange& a, const ScriptChange& b) { return a.frame < b.frame; });
  return script;
}

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

/// Renders the script in blocks of `block` frames: before each block the
/// changes due are set, then the block's events are handed over with
/// their offsets inside it.
inline Stereo play(const Script& script, int32_t block, const std::function<void(int, float)>& set,
                   const std::function<void(const std::vector<MidiMessage>&, float*, float*, int32_t)>& render) {
  Stereo out;
  out.left.assign(static_cast<size_t>(script.length), 0.0f);
  out.right.assign(static_cast<size_t>(script.length), 0.0f);
  size_t nextNote = 0;
  size_t nextChange = 0;
  std::vector<MidiMessage> messages;
  for (int64_t start = 0; start < script.length; start += block) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(block, script.length - start));
    for (; nextChange < script.changes.size() && script.changes[nextChange].frame <= start; ++nextChange)
      set(script.changes[nextChange].index, script.changes[nextChange].value);
    messages.clear();
    for (; nextNote < script.notes.size() && script.notes[nextNote].frame < start + frames; ++nextNote) {
      const ScriptNote& n = script.notes[nextNote];
      messages.push_back({static_cast<VstInt32>(n.frame - start), n.status, n.note, n.velocity});
    }
    render(messages, out.left.data() + start, out.right.data() + start, frames);
  }
  return out;
}

/// The first frame where the two renders differ in any bit, or -1.
inline int64_t firstDifference(const Stereo& a, const Stereo& b) {
  const size_t n = std::min(a.left.size(), b.left.size());
  for (size_t i = 0; i < n; ++i)
    if (std::bit_cast<uint32_t>(a.left[i]) != std::bit_cast<uint32_t>(b.left[i]) ||
        std::bit_cast<uint32_t>(a.right[i]) != std::bit_cast<uint32_t>(b.right[i]))
      return static_cast<int64_t>(i);
  return a.left.size() == b.left.size() ? -1 : static_cast<int64_t>(n);
}

inline bool audible(const Stereo& s) {
  for (size_t i = 0; i < s.left.size(); ++i)
    if (s.left[i] != 0.0f || s.right[i] != 0.0f) return true;
  return false;
}

/// The VST 2.4 build, started the way a host does.
inline std::unique_ptr<PluginHost> startVst(const Edition& edition, float rate, int32_t block) {
  auto host = std::make_unique<PluginHost>();
  EXPECT_EQ(host->load(edition.vstPath), LoadStatus::loaded) << host->error();
  host->start(rate, block);
  return host;
}

inline Stereo playVst(PluginHost& host, const Script& script, int32_t block) {
  return play(
      script, block, [&](int index, float value) { host.setParameter(index, value); },
      [&](const std::vector<MidiMessage>& messages, float* left, float* right, int32_t frames) {
        host.sendMidi(messages);
        host.renderStereo(left, right, frames);
      });
}

inline Stereo playLv2(Lv2Instrument& lv2, const Script& script, int32_t block) {
  return play(
      script, block, [&](int index, float value) { lv2.setControl(index, value); },
      [&](const std::vector<MidiMessage>& messages, float* left, float* right, int32_t frames) {
        lv2.render(messages, left, right, frames);
      });
}

}  // namespace lv2_test
