// Brakkum2's parameter slots as interfaces present them, in slot order. The
// captions are the editor's row captions, with the group name where two
// rows share one (the tone's and the noise's Decay and Volume).
#pragma once

#include "Brakkum2Config.h"
#include "ParameterSlot.h"

namespace brakkum2 {

// trunc(v): 0 selects the low pass, 1 the high pass.
inline constexpr ParameterChoice kFilterModeChoices[] = {{"Low pass", 0.0f}, {"High pass", 1.0f}};

// The one name VST 2.4 hosts are told for every parameter (the editor
// shows none).
inline constexpr const char* kHostParameterName = "LVL1";

inline constexpr ParameterSlot kSlots[kSlotsPerVoice] = {
    {"pitch", "Pitch", true, nullptr, 0},
    {"mod_depth", "Mod Depth", true, nullptr, 0},
    {"mod_rate", "Mod Rate", true, nullptr, 0},
    {"tone_decay", "Tone Decay", true, nullptr, 0},
    {"tone_volume", "Tone Volume", true, nullptr, 0},
    {"noise_decay", "Noise Decay", true, nullptr, 0},
    {"noise_volume", "Noise Volume", true, nullptr, 0},
    {"filter", "Lo / Hi Pass", false, kFilterModeChoices, 2, 1.0f, 0.0f},
    {"cut", "Cut", true, nullptr, 0},
    {"res", "Res", true, nullptr, 0},
    {"crush", "Crush", true, nullptr, 0},
    {"reverb", "Reverb", true, nullptr, 0},
    {"pan", "Pan", true, nullptr, 0},
    {"volume", "Volume", true, nullptr, 0},
};

}  // namespace brakkum2
