/*
 * Lays out the kit setup's control ports in a fixed order and converts between a port's float
 * value and the KitSetup setting it stands for. The constructor lists the channel, a choke per
 * voice, notes when fixedNotes, and only for multi an output per voice and the return output.
 */
#include "Lv2SetupPorts.h"

#include <cmath>

Lv2SetupPorts::Lv2SetupPorts(int voices, bool fixedNotes, bool hasReturn, bool multi) {
  // Clamping keeps the voice loops within KitSetup::kMaxVoices whatever count is passed.
  voices = voices < 0 ? 0 : voices > KitSetup::kMaxVoices ? KitSetup::kMaxVoices : voices;
  ports[portCount++] = {kChannel, 0};
  for (int v = 0; v < voices; ++v) ports[portCount++] = {kChoke, v};
  if (fixedNotes)
    for (int v = 0; v < voices; ++v) ports[portCount++] = {kNote, v};
  if (!multi) return;
  for (int v = 0; v < voices; ++v) ports[portCount++] = {kOutput, v};
  if (hasReturn) ports[portCount++] = {kReturnOutput, 0};
  // Extra stereo pairs: 3 voices with a return give 4.
  pairs = voices + (hasReturn ? 1 : 0);
}

float Lv2SetupPorts::valueOf(const KitSetup& setup, Port port) {
  switch (port.kind) {
    case kChannel:
      return static_cast<float>(setup.channel());
    case kChoke:
      return static_cast<float>(setup.choke(port.voice));
    case kNote:
      return static_cast<float>(setup.note(port.voice));
    case kOutput:
      return static_cast<float>(setup.output(port.voice));
    case kReturnOutput:
      return static_cast<float>(setup.returnOutput());
  }
  return 0.0f;
}

int Lv2SetupPorts::minimum(Port) {
  return 0;
}

int Lv2SetupPorts::maximum(Port port) {
  switch (port.kind) {
    case kChannel:
      return KitSetup::kChannels;
    case kChoke:
      return KitSetup::kChokeGroups;
    case kNote:
      return 127;
    case kOutput:
    case kReturnOutput:
      return KitSetup::kOwn;
  }
  return 0;
}

// A value counts when it rounds into range: for a note, 127.4 is taken as 127 but 127.5 is
// refused.
bool Lv2SetupPorts::take(KitSetup& setup, Port port, float value) {
  // NaN and anything outside the range (infinity included) changes nothing.
  if (!(value >= static_cast<float>(minimum(port)) - 0.5f && value < static_cast<float>(maximum(port)) + 0.5f))
    return false;
  // lround rounds halves away from zero, so 2.5 sets 3.
  const int whole = static_cast<int>(std::lround(value));
  switch (port.kind) {
    case kChannel:
      return setup.setChannel(whole);
    case kChoke:
      return setup.setChoke(port.voice, whole);
    case kNote:
      return setup.setNote(port.voice, whole);
    case kOutput:
      return setup.setOutput(port.voice, whole);
    case kReturnOutput:
      return setup.setReturnOutput(whole);
  }
  return false;
}
