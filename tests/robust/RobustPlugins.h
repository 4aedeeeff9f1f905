// The three plug-in libraries as the robustness tests drive them through the
// host harness: where each is, its sizes, a note for every voice, and small
// helpers for rendering and comparing bits.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace robust {

struct PluginUnderTest {
  const char* name;
  const char* path;
  int numParams;
  int slotsPerVoice;
  int bankBytes;    // effGetChunk with isPreset false
  int presetBytes;  // effGetChunk with isPreset true
  int numPrograms;
  int cutoffSlot;                    // filter frequency: its square is the coefficient
  int releaseSlot;                   // tone decay
  int volumeSlot;                    // the voice's output level
  int filterSlot;                    // filter choice, not automatable
  std::vector<float> filterChoices;  // values that select each filter output
  int noteSlot;                      // -1 where voices answer fixed notes
  std::vector<int> voiceNotes;       // with the defaults, the MIDI note of each voice
};

inline const std::vector<PluginUnderTest>& allPlugins() {
  static const std::vector<PluginUnderTest> plugins{
      {.name = "Trommex",
       .path = TROMMEX_PATH,
       .numParams = 112,
       .slotsPerVoice = 14,
       .bankBytes = 448,
       .presetBytes = 448,
       .numPrograms = 1,
       .cutoffSlot = 6,
       .releaseSlot = 3,
       .volumeSlot = 12,
       .filterSlot = 5,
       .filterChoices = {0.0f, 0.1f, 0.2f, 0.3f},
       .noteSlot = 13,
       .voiceNotes = {36, 39, 42, 46, 40, 45, 44, 42}},
      {.name = "TrommexFixed",
       .path = TROMMEX_FIXED_PATH,
       .numParams = 104,
       .slotsPerVoice = 13,
       .bankBytes = 416,
       .presetBytes = 416,
       .numPrograms = 1,
       .cutoffSlot = 6,
       .releaseSlot = 3,
       .volumeSlot = 12,
       .filterSlot = 5,
       .filterChoices = {0.0f, 0.1f, 0.2f, 0.3f},
       .noteSlot = -1,
       .voiceNotes = {36, 38, 40, 41, 43, 45, 47, 48}},
      {.name = "Brakkum2",
       .path = BRAKKUM2_PATH,
       .numParams = 84,
       .slotsPerVoice = 14,
       .bankBytes = 1440,
       .presetBytes = 336,
       .numPrograms = 4,
       .cutoffSlot = 8,
       .releaseSlot = 3,
       .volumeSlot = 13,
       .filterSlot = 7,
       .filterChoices = {0.0f, 1.0f},
       .noteSlot = -1,
       .voiceNotes = {36, 38, 40, 41, 43, 45}},
  };
  return plugins;
}

inline void PrintTo(const PluginUnderTest& plugin, std::ostream* out) {
  *out << plugin.name;
}

inline std::string pluginName(const testing::TestParamInfo<PluginUnderTest>& info) {
  return info.param.name;
}

// A harness with the plug-in loaded and switched on at 44.1 kHz.
inline std::unique_ptr<PluginHost> startPlugin(const PluginUnderTest& plugin, int blockFrames = 256) {
  auto host = std::make_unique<PluginHost>();
  EXPECT_EQ(host->load(plugin.path), LoadStatus::loaded) << host->error();
  if (host->isOpen()) host->start(44100.0f, blockFrames);
  return host;
}

inline uint32_t bitsOf(float value) {
  return std::bit_cast<uint32_t>(value);
}

inline float floatOf(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// Every parameter's value as bits, for comparisons that NaN and -0 cannot fool.
inline std::vector<uint32_t> parameterBits(PluginHost& host, int numParams) {
  std::vector<uint32_t> bits;
  for (int k = 0; k < numParams; ++k) bits.push_back(bitsOf(host.getParameter(k)));
  return bits;
}

// One note-on per voice at the given frame.
inline std::vector<MidiMessage> everyVoice(const PluginUnderTest& plugin, VstInt32 frame, uint8_t velocity = 110) {
  std::vector<MidiMessage> notes;
  for (int note : plugin.voiceNotes) notes.push_back({frame, 0x90, static_cast<uint8_t>(note), velocity});
  return notes;
}

// Blocks of stereo output, both sides one after the other.
struct Recording {
  std::vector<float> samples;

  void add(const std::vector<float>& left, const std::vector<float>& right) {
    samples.insert(samples.end(), left.begin(), left.end());
    samples.insert(samples.end(), right.begin(), right.end());
  }
  bool allFinite() const {
    for (float s : samples)
      if (!std::isfinite(s)) return false;
    return true;
  }
  bool anyNonFinite() const { return !allFinite(); }
  float peak() const {
    float most = 0.0f;
    for (float s : samples) most = std::fabs(s) > most ? std::fabs(s) : most;
    return most;
  }
  bool anySound() const {
    for (float s : samples)
      if (s != 0.0f) return true;
    return false;
  }
  // Frame of the first sample that is not zero on either side, or -1; the
  // recording holds blocks of `frames`, each left side then right side.
  int firstSoundFrame(int frames) const {
    int first = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] == 0.0f) continue;
      const int block = static_cast<int>(i) / (2 * frames);
      const int frame = block * frames + static_cast<int>(i) % frames;
      if (first < 0 || frame < first) first = frame;
    }
    return first;
  }
  bool sameBits(const Recording& other) const {
    return samples.size() == other.samples.size() &&
           std::memcmp(samples.data(), other.samples.data(), samples.size() * sizeof(float)) == 0;
  }
};

// Renders `blocks` blocks of `frames`, the first after the events.
// A copy of a chunk or state with every parameter value v replaced by f(v);
// a bank of program records (`records`) keeps its name fields.
template <typename F>
std::vector<uint8_t> mapValues(std::vector<uint8_t> chunk, bool records, F f) {
  for (size_t b = 0; b + 4 <= chunk.size(); b += 4) {
    if (records && b % 360 < 24) continue;
    float v;
    std::memcpy(&v, &chunk[b], 4);
    v = f(v);
    std::memcpy(&chunk[b], &v, 4);
  }
  return chunk;
}

inline Recording render(PluginHost& host, int blocks, int frames, const std::vector<MidiMessage>& events = {}) {
  Recording recording;
  if (!events.empty()) host.sendMidi(events);
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  for (int b = 0; b < blocks; ++b) {
    host.renderStereo(left.data(), right.data(), frames);
    recording.add(left, right);
  }
  return recording;
}

}  // namespace robust
