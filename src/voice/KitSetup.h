// How a drum kit sits in a DAW, beyond the sound's own values: for each
// voice the output it plays into (the main pair or a pair of its own), the
// choke group it belongs to and the MIDI note that starts it, the output of
// the reverb return (where the instrument has one), and the MIDI channel
// the instrument listens to. The VST3, CLAP and LV2 editions keep it beside
// the VST 2.4 chunk; the defaults sound exactly as the instrument without a
// setup.
//
// Threads: every field is a relaxed atomic byte, set from the main thread
// (an editor, a state load) and read by the audio thread at its next note
// or block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class KitSetup {
 public:
  static constexpr int kMaxVoices = 8;
  static constexpr int kChokeGroups = 4;  // groups 1 to 4; 0 is none
  static constexpr int kChannels = 16;    // channels 1 to 16; 0 is omni
  /// A voice's note when its own Note parameter chooses it (Trommex's
  /// per-note build): the setup then keeps no note of its own.
  static constexpr int kNoteFromParameter = -1;

  enum Output : int { kMain = 0, kOwn = 1 };

  /// Everything the setup holds, as plain values.
  struct Values {
    int channel;  // 0 omni, 1 to 16
    int returnOutput;
    int output[kMaxVoices];
    int choke[kMaxVoices];
    int note[kMaxVoices];  // 0 to 127, or kNoteFromParameter
  };

  /// voices: 1 to kMaxVoices. defaultNotes: each voice's note, or null when
  /// the voices' Note parameters choose them. hasReturn: the instrument has
  /// a reverb return whose output can be chosen.
  KitSetup(int voices, const int* defaultNotes, bool hasReturn);
  KitSetup(const KitSetup&) = delete;
  KitSetup& operator=(const KitSetup&) = delete;

  int voices() const { return voiceCount; }
  bool hasReturn() const { return withReturn; }
  bool notesFromParameters() const { return defaults.note[0] == kNoteFromParameter; }

  /// The defaults: every voice on the main pair, in no choke group, on its
  /// specified note; omni.
  const Values& defaultValues() const { return defaults; }
  Values values() const;
  /// Takes every field of `values` (which valid() holds to be in range).
  void apply(const Values& values);
  void reset() { apply(defaults); }
  /// True when every field is in range for this instrument.
  bool valid(const Values& values) const;

  /// Single fields. A setter refuses a value out of range or a voice that
  /// does not exist (false, nothing changed); a getter answers 0 (or
  /// kNoteFromParameter for a note) for a voice that does not exist.
  bool setOutput(int voice, int output);
  bool setChoke(int voice, int group);
  bool setNote(int voice, int note);
  bool setChannel(int channel);
  bool setReturnOutput(int output);
  int output(int voice) const;
  int choke(int voice) const;
  int note(int voice) const;
  int channel() const { return field(channelValue); }
  int returnOutput() const { return field(returnValue); }

  /// True when a note on MIDI channel `channel` (0 to 15; -1 for an event
  /// that names none) is heard.
  bool hears(int channel) const;

  /// The saved record: "KSET", its version, the voice count, the channel,
  /// the return's output, then per voice its output, choke group and note
  /// (255 for a note the Note parameter chooses), and an FNV-1a hash of all
  /// the bytes before it, little-endian.
  static constexpr int kVersion = 1;
  static constexpr size_t recordBytes(int voices) { return 8 + 3 * static_cast<size_t>(voices) + 4; }
  size_t recordBytes() const { return recordBytes(voiceCount); }
  void writeRecord(uint8_t* bytes) const;
  /// Writes the hash of a record of `size` bytes into its last four, over
  /// the bytes before them.
  static void sealRecord(uint8_t* bytes, size_t size);
  /// Reads a record of exactly recordBytes() bytes written for this
  /// instrument; a damaged one, one of another version or another
  /// instrument's, or one with a field out of range is refused (false).
  bool readRecord(const uint8_t* bytes, size_t size, Values& values) const;

 private:
  static int field(const std::atomic<int8_t>& value) { return value.load(std::memory_order_relaxed); }
  static void put(std::atomic<int8_t>& target, int value) {
    target.store(static_cast<int8_t>(value), std::memory_order_relaxed);
  }

  const int voiceCount;
  const bool withReturn;
  Values defaults{};
  std::atomic<int8_t> channelValue{0};
  std::atomic<int8_t> returnValue{0};
  std::atomic<int8_t> outputValue[kMaxVoices]{};
  std::atomic<int8_t> chokeValue[kMaxVoices]{};
  std::atomic<int8_t> noteValue[kMaxVoices]{};
};
