/*
 * Does Instrument's interface-free work: program names, note dispatch through the kit setup with
 * choke groups, and routing of output pairs. playNote gathers the starting voices as a bit mask,
 * chokes the other voices of their groups, then starts them. route clears every offered pair
 * besides the main one and decides which voices and the return play apart.
 */
#include "Instrument.h"

#include <cstring>

namespace {

// A pair the host offers is usable when both channels are there and apart
// from the main pair's.
bool usable(float* const pair[2], const OutputPairs& pairs) {
  if (!pair[0] || !pair[1] || pair[0] == pair[1]) return false;
  for (int c = 0; c < 2; ++c)
    if (pair[c] == pairs.main[0] || pair[c] == pairs.main[1]) return false;
  return true;
}

}  // namespace

void Instrument::programName(int32_t program, char name[25]) {
  if (program == 0)
    std::strcpy(name, "Default");
  else
    name[0] = '\0';
}

void Instrument::playNote(int channel, int note, int velocity, int32_t frame) {
  const KitSetup& setup = kitSetup();
  if (!setup.hears(channel)) return;
  unsigned starting = 0;
  for (int v = 0; v < setup.voices(); ++v)
    if (voiceNote(v) == note) starting |= 1u << v;
  if (!starting) return;
  for (int v = 0; v < setup.voices(); ++v) {
    const int group = setup.choke(v);
    // Group 0 means no choke group. Starting voices are never choked, so voices starting together
    // in one group do not cut each other.
    if (!(starting >> v & 1) || group == 0) continue;
    for (int other = 0; other < setup.voices(); ++other)
      if (!(starting >> other & 1) && setup.choke(other) == group) chokeVoice(other, frame);
  }
  for (int v = 0; v < setup.voices(); ++v)
    if (starting >> v & 1) startVoice(v, velocity, frame);
}

Instrument::RoutedPairs Instrument::route(const OutputPairs& pairs, int32_t n) const {
  auto clear = [n](float* const pair[2]) {
    for (int c = 0; c < 2; ++c)
      if (pair[c]) std::memset(pair[c], 0, sizeof(float) * static_cast<size_t>(n));
  };
  for (const auto& pair : pairs.voice) clear(pair);
  clear(pairs.reverb);
  const KitSetup& setup = kitSetup();
  RoutedPairs routed{};
  auto choose = [&](float* const offered[2], bool own, float* chosen[2]) {
    const bool apart = own && usable(offered, pairs);
    chosen[0] = apart ? offered[0] : nullptr;
    chosen[1] = apart ? offered[1] : nullptr;
    routed.routed = routed.routed || apart;
  };
  for (int v = 0; v < KitSetup::kMaxVoices; ++v)
    choose(pairs.voice[v], setup.output(v) == KitSetup::kOwn, routed.voice[v]);
  choose(pairs.reverb, setup.returnOutput() == KitSetup::kOwn, routed.reverb);
  return routed;
}
