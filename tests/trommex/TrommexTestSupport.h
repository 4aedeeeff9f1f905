// Helpers shared by the Trommex tests: voice set-ups, block rendering, MIDI
// event lists, and the sample-for-sample comparison with ReferenceVoice.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "DrumEngine.h"
#include "DrumPlugin.h"
#include "ReferenceVoice.h"
#include "TrommexConfig.h"

namespace trommex_test {

using trommex::kSlotsPerVoice;

// The 13 sound slots of a voice (the per-note build's Note slot is left as
// it is): Pitch, Mod Amt, Mod Rte, Release, Vol, Filter, Cut, Res, Release,
// Vol, Pan, Crush, Vol.
using VoiceValues = std::array<float, 13>;

struct VoiceSetup {
  const char* name;
  VoiceValues values;
  int voice;
  float velocity;
  int32_t delay;
  double sampleRate;
};

inline void writeVoice(float* params, int voice, const VoiceValues& values) {
  std::copy(values.begin(), values.end(), params + voice * kSlotsPerVoice);
}

struct Stereo {
  std::vector<float> first, second;
};

// Renders `frames` frames in blocks of `block`, each block zeroed first as
// the plug-in's replacing process does.
inline Stereo renderEngine(DrumEngine& engine, int frames, int block) {
  Stereo out{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
  std::vector<float> a(static_cast<size_t>(block)), b(static_cast<size_t>(block));
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    std::fill(a.begin(), a.end(), 0.0f);
    std::fill(b.begin(), b.end(), 0.0f);
    engine.renderBlock(a.data(), b.data(), n);
    std::copy(a.begin(), a.begin() + n, out.first.begin() + start);
    std::copy(b.begin(), b.begin() + n, out.second.begin() + start);
  }
  return out;
}

inline Stereo renderPlugin(DrumPlugin& plugin, int frames, int block) {
  Stereo out{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    float* outputs[] = {out.first.data() + start, out.second.data() + start};
    plugin.processReplacing(nullptr, outputs, n);
  }
  return out;
}

inline bool sameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A VstEvents list that owns its events.
class EventList {
 public:
  EventList& midi(int32_t deltaFrames, int status, int data1, int data2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    events.push_back(e);
    return *this;
  }
  EventList& noteOn(int note, int velocity, int32_t deltaFrames = 0) { return midi(deltaFrames, 0x90, note, velocity); }
  EventList& other(int type, int32_t deltaFrames, int status, int data1, int data2) {
    midi(deltaFrames, status, data1, data2);
    events.back().type = type;
    return *this;
  }
  VstEvents* get() {
    list.numEvents = static_cast<VstInt32>(events.size());
    for (size_t i = 0; i < events.size(); ++i) list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    return reinterpret_cast<VstEvents*>(&list);
  }

 private:
  struct List {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[64];
  };
  std::vector<VstMidiEvent> events;
  List list{};
};

// Renders one voice of a fresh engine and holds it to the reference sample
// for sample, block by block, including when the voice switches itself off
// (at the end of the first block after its start whose envelope sum fell
// below 0.001) and the silence after. Returns the rendered frames.
inline Stereo expectMatchesReference(const VoiceSetup& s, int block) {
  SCOPED_TRACE(std::string(s.name) + ", blocks of " + std::to_string(block));
  DrumEngine engine(s.sampleRate);
  writeVoice(engine.params, s.voice, s.values);
  engine.parameterUpdated(100);
  ReferenceVoice reference(engine.params + s.voice * kSlotsPerVoice, s.sampleRate, engine.noiseGenerator().state());
  engine.voice(s.voice).trigger(s.delay, s.velocity);
  reference.trigger(s.velocity);

  const int start = std::max(0, s.delay);
  const int limit = start + 20 * static_cast<int>(s.sampleRate);
  std::vector<float> a(static_cast<size_t>(block)), b(static_cast<size_t>(block));
  Stereo out;
  bool sounding = true;
  int blocksAfter = 0;
  for (int blockStart = 0; blocksAfter < 3; blockStart += block) {
    if (blockStart > limit) {
      ADD_FAILURE() << "voice did not switch off within 20 s";
      break;
    }
    std::fill(a.begin(), a.end(), 0.0f);
    std::fill(b.begin(), b.end(), 0.0f);
    engine.renderBlock(a.data(), b.data(), block);
    for (int i = 0; i < block; ++i) {
      const int frame = blockStart + i;
      float first = 0.0f, second = 0.0f;
      if (sounding && frame >= start) reference.frame(first, second);
      if (!sameBits(a[static_cast<size_t>(i)], first) || !sameBits(b[static_cast<size_t>(i)], second)) {
        ADD_FAILURE() << "frame " << frame << ": got (" << a[static_cast<size_t>(i)] << ", "
                      << b[static_cast<size_t>(i)] << "), reference (" << first << ", " << second << ")";
        return out;
      }
      out.first.push_back(first);
      out.second.push_back(second);
    }
    const bool waiting = start - blockStart - block > 0;
    if (sounding && !waiting && reference.envelopeSum() < 0.001f) sounding = false;
    if (!sounding) ++blocksAfter;
    if (engine.voice(s.voice).isActive() != sounding) {
      ADD_FAILURE() << "after the block at frame " << blockStart << " the voice is "
                    << (sounding ? "inactive" : "still active");
      return out;
    }
  }
  return out;
}

}  // namespace trommex_test
