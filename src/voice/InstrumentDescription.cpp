#include "InstrumentDescription.h"

std::string InstrumentDescription::parameterTitle(int32_t index) const {
  return "Voice " + std::to_string(index / slotsPerVoice + 1) + " " + slotOf(index).caption;
}

int InstrumentDescription::voiceNote(int32_t voice, float noteValue) const {
  if (voice < 0 || voice >= voices) return -1;
  if (voiceNotes) return voiceNotes[voice];
  // trunc(Note x 100), formed in float arithmetic as the engine does.
  const float product = noteValue * 100.0f;
  return product >= 0.0f && product < 128.0f ? static_cast<int>(product) : -1;
}
