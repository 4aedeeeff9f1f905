// Build switch between Trommex's two variants. The per-note build gives every
// voice a "Note" slot; the fixed-note build (TROMMEX_FIXED_NOTE=1) answers a
// fixed table of notes and has one slot fewer per voice.
#pragma once

#ifndef TROMMEX_FIXED_NOTE
#define TROMMEX_FIXED_NOTE 0
#endif

namespace trommex {

inline constexpr bool kFixedNote = TROMMEX_FIXED_NOTE != 0;
inline constexpr int kNumVoices = 8;
// Each build's slots per voice, and this build's.
inline constexpr int kPerNoteSlots = 14;
inline constexpr int kFixedNoteSlots = 13;
inline constexpr int kSlotsPerVoice = kFixedNote ? kFixedNoteSlots : kPerNoteSlots;
inline constexpr int kNumParams = kNumVoices * kSlotsPerVoice;

// Fixed-note build: the MIDI note each voice answers.
inline constexpr int kFixedNotes[kNumVoices] = {36, 38, 40, 41, 43, 45, 47, 48};

// Slot numbers inside one voice's column.
enum Slot : int {
  kPitch = 0,
  kModAmt = 1,
  kModRate = 2,
  kToneRelease = 3,
  kToneVol = 4,
  kFilter = 5,
  kCut = 6,
  kRes = 7,
  kNoiseRelease = 8,
  kNoiseVol = 9,
  kPan = 10,
  kCrush = 11,
  kOutVol = 12,
  kNote = 13,  // per-note build only
};

}  // namespace trommex
