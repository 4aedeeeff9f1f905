// Trommex's parameter slots as interfaces present them, in slot order. The
// captions are the editor's row names, told apart where two rows share one
// ("Release" of the tone and of the noise). The fixed-note build uses the
// first kSlotsPerVoice entries (no Note).
#pragma once

#include "ParameterSlot.h"
#include "TrommexConfig.h"

namespace trommex {

// The filter output choices at the values the editor's selector stores.
inline constexpr ParameterChoice kFilterChoices[] = {{"Lo", 0.0f}, {"Hi", 0.1f}, {"Bn", 0.2f}, {"No", 0.3f}};

// The names VST 2.4 hosts are told, and the editor's row captions: at most
// 8 characters, without telling the tone's Release and Vol from the
// noise's.
inline constexpr const char* kShortNames[kNote + 1] = {"Pitch",  "Mod Amt", "Mod Rte", "Release", "Vol",
                                                       "Filter", "Cut",     "Res",     "Release", "Vol",
                                                       "Pan",    "Crush",   "Vol",     "Note"};

inline constexpr ParameterSlot kSlots[kNote + 1] = {
    {"pitch", "Pitch", true, nullptr, 0},
    {"mod_amt", "Mod Amt", true, nullptr, 0},
    {"mod_rate", "Mod Rte", true, nullptr, 0},
    {"tone_release", "Tone Release", true, nullptr, 0},
    {"tone_vol", "Tone Vol", true, nullptr, 0},
    // trunc(10 v + 0.1): 0 .. 0.39 select the four outputs.
    {"filter", "Filter", false, kFilterChoices, 4, 10.0f, 0.1f},
    {"cut", "Cut", true, nullptr, 0},
    {"res", "Res", true, nullptr, 0},
    {"noise_release", "Noise Release", true, nullptr, 0},
    {"noise_vol", "Noise Vol", true, nullptr, 0},
    {"pan", "Pan", true, nullptr, 0},
    {"crush", "Crush", true, nullptr, 0},
    {"vol", "Vol", true, nullptr, 0},
    {"note", "Note", true, nullptr, 0},
};

}  // namespace trommex
