/*
 * Forms the texts and numbers the formats publish from a description's tables: a parameter's
 * title, the two identity strings, the note a voice answers and an output pair's name.
 */
#include "InstrumentDescription.h"

#include <cstdio>

std::string InstrumentDescription::parameterTitle(int32_t index) const {
  // Index 11 with 5 slots per voice gives "Voice 3 " and slot 1's caption.
  return "Voice " + std::to_string(index / slotsPerVoice + 1) + " " + slotOf(index).caption;
}

std::string InstrumentDescription::vst2IdText() const {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(vst2UniqueId));
  return text;
}

std::string InstrumentDescription::vst3ClassIdText() const {
  char text[33];
  // Four words of eight hex digits fill 32 characters, plus the terminator.
  std::snprintf(text, sizeof(text), "%08X%08X%08X%08X", vst3ClassId[0], vst3ClassId[1], vst3ClassId[2], vst3ClassId[3]);
  return text;
}

int InstrumentDescription::voiceNote(int32_t voice, float noteValue) const {
  if (voice < 0 || voice >= voices) return -1;
  if (voiceNotes) return voiceNotes[voice];
  // trunc(Note x 100), formed in float arithmetic as the engine does.
  const float product = noteValue * 100.0f;
  // A note value of 0.5 gives 50; a product below 0 or at 128 and above gives -1.
  return product >= 0.0f && product < 128.0f ? static_cast<int>(product) : -1;
}

std::string InstrumentDescription::pairName(int32_t pair) const {
  if (pair >= 1 && pair <= voices) return "Voice " + std::to_string(pair);
  // Pair 0 and any pair past the voices and return fall through to "Main".
  if (pair == voices + 1 && returnName) return returnName;
  return "Main";
}
