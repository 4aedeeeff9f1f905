// The Windows x64 VST3 and CLAP editions under Wine against their VST 2.4
// DLL twins: the same notes (odd frames, every channel) and a value change
// mid-render give the same samples, bit for bit, and the edition's state is
// the DLL's chunk. One check, run through each format's host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "InstrumentHost.h"
#include "PluginHost.h"

namespace dll_twin {

// The build passes Linux folders; Wine shows the Linux root as drive Z:.
inline std::string windowsPath(const std::string& folder, const std::string& file) {
  std::string path = "Z:" + folder + "/" + file;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

struct Edition {
  const char* name;
  std::vector<int> notes;
  int programs;
};

inline const std::vector<Edition>& editions() {
  static const std::vector<Edition> all = {{"Trommex", {36, 39, 42, 46, 40, 45, 44}, 1},
                                           {"TrommexFixed", {36, 38, 40, 41, 43, 45, 47, 48}, 1},
                                           {"Brakkum2", {36, 38, 40, 41, 43, 45}, 4}};
  return all;
}

// `vst` (the DLL, started at 48 kHz for `block`) and `edition` (the same
// build in another format, loaded likewise and set to the same program)
// render 12,000 frames of the same notes; parameter 0 changes at frame 4000.
inline void expectSameAsTwin(PluginHost& vst, InstrumentHost& other, const Edition& edition, int32_t block) {
  constexpr int64_t kLength = 12000;
  std::vector<float> expected(2 * kLength), got(2 * kLength);
  for (int64_t start = 0; start < kLength; start += block) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(block, kLength - start));
    std::vector<MidiMessage> notes;
    for (size_t i = 0; i < edition.notes.size(); ++i) {
      const int64_t at = 1 + 37 * static_cast<int64_t>(i) + 3001 * static_cast<int64_t>(i % 3);
      if (at >= start && at < start + frames)
        notes.push_back({static_cast<VstInt32>(at - start), static_cast<uint8_t>(0x90 | i),
                         static_cast<uint8_t>(edition.notes[i]), static_cast<uint8_t>(20 + 13 * i)});
    }
    std::stable_sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.deltaFrames < b.deltaFrames; });
    if (start >= 4000 && start - block < 4000) {
      vst.setParameter(0, 0.61f);
      other.setParameter(0, 0.61f);
    }
    vst.sendMidi(notes);
    vst.renderStereo(expected.data() + start, expected.data() + kLength + start, frames);
    other.render(notes, got.data() + start, got.data() + kLength + start, frames);
  }
  bool audible = false;
  for (size_t i = 0; i < expected.size(); ++i) {
    audible = audible || expected[i] != 0.0f;
    ASSERT_EQ(std::bit_cast<uint32_t>(expected[i]), std::bit_cast<uint32_t>(got[i])) << "sample " << i;
  }
  EXPECT_TRUE(audible);
  // The state: the VST 2.4 DLL's chunk, then the kit setup's record.
  std::vector<uint8_t> state;
  std::string error;
  ASSERT_TRUE(other.getState(state, error)) << error;
  const std::vector<uint8_t> chunk = vst.getChunk(false);
  ASSERT_GT(state.size(), chunk.size());
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), state.begin()));
  EXPECT_EQ(state[chunk.size()], 'K');
}

}  // namespace dll_twin
