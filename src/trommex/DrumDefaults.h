// The program "Default" of each build: the values the engine's store starts
// with.
#pragma once

#include "TrommexConfig.h"

namespace trommex {

extern const float kPerNoteDefaults[kNumVoices * kPerNoteSlots];
extern const float kFixedNoteDefaults[kNumVoices * kFixedNoteSlots];

// This build's.
#if TROMMEX_FIXED_NOTE
inline constexpr const float (&kDefaultParams)[kNumParams] = kFixedNoteDefaults;
#else
inline constexpr const float (&kDefaultParams)[kNumParams] = kPerNoteDefaults;
#endif

}  // namespace trommex
