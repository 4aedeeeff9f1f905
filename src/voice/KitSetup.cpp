/*
 * Keeps a kit's routing, choke groups, notes and MIDI channel as relaxed atomic bytes, checks
 * whole sets of values against this instrument's ranges, and saves and loads them as a hashed byte
 * record. Setters and apply() store, getters and values() load; readRecord() only decodes into a
 * Values, so its caller applies the result.
 */
#include "KitSetup.h"

#include <algorithm>

namespace {

constexpr uint8_t kMagic[4] = {'K', 'S', 'E', 'T'};
constexpr uint8_t kNoteByteFromParameter = 255;

// 32-bit FNV-1a: each byte is xored in, then the hash multiplied by the FNV prime, wrapping modulo
// 2^32.
uint32_t fnv1a(const uint8_t* bytes, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

}  // namespace

// A voice count of 12 becomes 8 and 0 becomes 1; with defaultNotes null every note is
// kNoteFromParameter, which is why notesFromParameters() checks voice 0 alone.
KitSetup::KitSetup(int voices, const int* defaultNotes, bool hasReturn)
    : voiceCount(std::clamp(voices, 1, kMaxVoices)), withReturn(hasReturn) {
  for (int v = 0; v < kMaxVoices; ++v)
    defaults.note[v] = defaultNotes && v < voiceCount ? defaultNotes[v] : kNoteFromParameter;
  reset();
}

KitSetup::Values KitSetup::values() const {
  // Entries past voiceCount keep their defaults.
  Values values = defaults;
  values.channel = channel();
  values.returnOutput = returnOutput();
  for (int v = 0; v < voiceCount; ++v) {
    values.output[v] = output(v);
    values.choke[v] = choke(v);
    values.note[v] = note(v);
  }
  return values;
}

void KitSetup::apply(const Values& values) {
  put(channelValue, values.channel);
  // Without a return the stored output stays on the main pair whatever is passed.
  put(returnValue, withReturn ? values.returnOutput : kMain);
  for (int v = 0; v < voiceCount; ++v) {
    put(outputValue[v], values.output[v]);
    put(chokeValue[v], values.choke[v]);
    put(noteValue[v], notesFromParameters() ? kNoteFromParameter : values.note[v]);
  }
}

bool KitSetup::valid(const Values& values) const {
  auto isOutput = [](int output) { return output == kMain || output == kOwn; };
  if (values.channel < 0 || values.channel > kChannels || !isOutput(values.returnOutput)) return false;
  if (!withReturn && values.returnOutput != kMain) return false;
  for (int v = 0; v < voiceCount; ++v) {
    if (!isOutput(values.output[v]) || values.choke[v] < 0 || values.choke[v] > kChokeGroups) return false;
    const bool fromParameter = values.note[v] == kNoteFromParameter;
    // A note chosen by parameter must match the build's kind; a mix is refused.
    if (fromParameter != notesFromParameters()) return false;
    if (!fromParameter && (values.note[v] < 0 || values.note[v] > 127)) return false;
  }
  return true;
}

bool KitSetup::setOutput(int voice, int value) {
  if (voice < 0 || voice >= voiceCount || (value != kMain && value != kOwn)) return false;
  put(outputValue[voice], value);
  return true;
}

bool KitSetup::setChoke(int voice, int group) {
  if (voice < 0 || voice >= voiceCount || group < 0 || group > kChokeGroups) return false;
  put(chokeValue[voice], group);
  return true;
}

bool KitSetup::setNote(int voice, int value) {
  if (voice < 0 || voice >= voiceCount || notesFromParameters() || value < 0 || value > 127) return false;
  put(noteValue[voice], value);
  return true;
}

bool KitSetup::setChannel(int value) {
  if (value < 0 || value > kChannels) return false;
  put(channelValue, value);
  return true;
}

bool KitSetup::setReturnOutput(int value) {
  if (!withReturn || (value != kMain && value != kOwn)) return false;
  put(returnValue, value);
  return true;
}

int KitSetup::output(int voice) const {
  return voice >= 0 && voice < voiceCount ? field(outputValue[voice]) : kMain;
}

int KitSetup::choke(int voice) const {
  return voice >= 0 && voice < voiceCount ? field(chokeValue[voice]) : 0;
}

int KitSetup::note(int voice) const {
  return voice >= 0 && voice < voiceCount ? field(noteValue[voice]) : kNoteFromParameter;
}

bool KitSetup::hears(int midiChannel) const {
  const int wanted = channel();
  // Setup channel 10 hears MIDI channel 9 (zero-based); omni (0) and events with no channel are
  // always heard.
  return wanted == 0 || midiChannel < 0 || midiChannel + 1 == wanted;
}

// `bytes` must hold recordBytes(): 36 for eight voices.
void KitSetup::writeRecord(uint8_t* bytes) const {
  const Values now = values();
  std::copy(kMagic, kMagic + 4, bytes);
  bytes[4] = kVersion;
  bytes[5] = static_cast<uint8_t>(voiceCount);
  bytes[6] = static_cast<uint8_t>(now.channel);
  bytes[7] = static_cast<uint8_t>(now.returnOutput);
  uint8_t* field = bytes + 8;
  for (int v = 0; v < voiceCount; ++v) {
    *field++ = static_cast<uint8_t>(now.output[v]);
    *field++ = static_cast<uint8_t>(now.choke[v]);
    *field++ = now.note[v] == kNoteFromParameter ? kNoteByteFromParameter : static_cast<uint8_t>(now.note[v]);
  }
  // The hash covers everything written so far; its four bytes follow.
  sealRecord(bytes, static_cast<size_t>(field - bytes) + 4);
}

void KitSetup::sealRecord(uint8_t* bytes, size_t size) {
  const uint32_t hash = fnv1a(bytes, size - 4);
  // Lowest byte first, so the record reads the same on any host.
  for (size_t k = 0; k < 4; ++k) bytes[size - 4 + k] = static_cast<uint8_t>(hash >> (8 * k));
}

bool KitSetup::readRecord(const uint8_t* bytes, size_t size, Values& out) const {
  if (!bytes || size != recordBytes()) return false;
  if (!std::equal(kMagic, kMagic + 4, bytes) || bytes[4] != kVersion || bytes[5] != voiceCount) return false;
  const size_t hashed = size - 4;
  uint32_t stored = 0;
  for (int k = 0; k < 4; ++k) stored |= static_cast<uint32_t>(bytes[hashed + static_cast<size_t>(k)]) << (8 * k);
  // The hash is checked before any field is trusted as data.
  if (stored != fnv1a(bytes, hashed)) return false;
  Values values = defaults;
  values.channel = bytes[6];
  values.returnOutput = bytes[7];
  const uint8_t* field = bytes + 8;
  for (int v = 0; v < voiceCount; ++v) {
    values.output[v] = *field++;
    values.choke[v] = *field++;
    const uint8_t note = *field++;
    values.note[v] = note == kNoteByteFromParameter ? kNoteFromParameter : note;
  }
  // `out` is written only once every check passes; on false it stays as it was.
  if (!valid(values)) return false;
  out = values;
  return true;
}
