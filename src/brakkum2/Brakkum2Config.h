// Brakkum2's fixed sizes and the meaning of each slot in a voice's column of
// parameters. Parameter index = voice x kSlotsPerVoice + slot.
#pragma once

#include <cstdint>

namespace brakkum2 {

inline constexpr int kNumVoices = 6;
inline constexpr int kSlotsPerVoice = 14;
inline constexpr int kNumParams = kNumVoices * kSlotsPerVoice;
inline constexpr int kNumPrograms = 4;
inline constexpr int kProgramNameSize = 24;

// The MIDI note each voice answers; the engine counts notes from MIDI note
// 12 (kEngineNoteOffset).
inline constexpr int kVoiceNotes[kNumVoices] = {36, 38, 40, 41, 43, 45};
inline constexpr int kEngineNoteOffset = 12;

// Slot numbers inside one voice's column, in the editor's row order.
enum Slot : int {
  kPitch = 0,
  kModDepth = 1,
  kModRate = 2,
  kToneDecay = 3,
  kToneVolume = 4,
  kNoiseDecay = 5,
  kNoiseVolume = 6,
  kFilterMode = 7,
  kCutoff = 8,
  kResonance = 9,
  kCrush = 10,
  kReverbSend = 11,
  kPan = 12,
  kVolume = 13,
};

}  // namespace brakkum2
