// Brakkum2 as an instrument of its own, with no plug-in interface: the bank
// of four programs (which is also the chunk), the current program the
// engine reads, the sample rate, MIDI note-ons and blocks. Every plug-in
// format adapts it.
#pragma once

#include <cstdint>
#include <memory>

#include "Brakkum2Config.h"
#include "Drum2Engine.h"
#include "Instrument.h"
#include "ProgramBank.h"

class Drum2Instrument : public Instrument {
 public:
  /// Starts with the factory programs, on "Soft", at `sampleRate`. Throws
  /// std::bad_alloc without the memory.
  explicit Drum2Instrument(double sampleRate = kDefaultSampleRate);
  ~Drum2Instrument() override;
  Drum2Instrument(const Drum2Instrument&) = delete;
  Drum2Instrument& operator=(const Drum2Instrument&) = delete;

  static constexpr double kDefaultSampleRate = 44100.0;

  int32_t parameterCount() const override { return brakkum2::kNumParams; }
  bool setSampleRate(double rate) override;
  double getSampleRate() const override;
  /// Sizes the reverb's send buffers and the lanes' room. A longer block
  /// than reserved makes render grow them (the one allocation on the audio
  /// path, which interfaces that must not allocate avoid by splitting).
  bool reserveFrames(int32_t frames) override;
  int32_t reservedFrames() const override;
  /// The send buffers' length.
  int32_t allocationFreeFrames() const override { return reservedFrames(); }
  /// Stores into the current program, held within 0 to 1
  /// (ValueChecks::clampToRange); a value equal to the stored one
  /// changes nothing (false). A filter-mode slot re-selects its voice's
  /// filter output.
  bool setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) const override;
  int choiceInUse(int32_t index) const override;
  /// MIDI notes 36, 38, 40, 41, 43 and 45 play voices 1 to 6; velocity
  /// scales by 1/127.
  void noteOn(int note, int velocity, int32_t frame) override;
  /// A block after a note-on starts with a clean reverb when the reverb had
  /// run away (NaN, infinity or near it would circulate in it for good).
  void render(float* out0, float* out1, int32_t n) override;

  KitSetup& kitSetup() override { return setup; }
  int voiceNote(int voice) const override { return setup.note(voice); }
  void renderPairs(const OutputPairs& pairs, int32_t n) override;

  /// The current program (0 to 3); a program out of range is ignored.
  int32_t programCount() const override { return brakkum2::kNumPrograms; }
  int32_t getProgram() const override;
  void setProgram(int32_t program) override;
  /// The current program's values.
  float* currentValues();

  /// Chunks: the whole bank (kBankBytes, the live records) or the current
  /// program's values (kPresetBytes).
  static constexpr int32_t kPresetBytes = 4 * brakkum2::kNumParams;
  static constexpr int32_t kBankBytes = brakkum2::kNumPrograms * static_cast<int32_t>(sizeof(ProgramRecord));
  /// A copy of the bank chunk (kBankBytes bytes: names and values), read
  /// value by value, so the audio thread may go on changing values
  /// meanwhile.
  void copyBank(uint8_t* bytes);
  /// Program `program`'s name as the bank holds it, terminated (at most 24
  /// characters); an empty name for a program out of range.
  void programName(int32_t program, char name[25]) override;
  /// A kBankBytes chunk always loads as a whole bank; a kPresetBytes one
  /// marked as a preset loads into the current program; values are held
  /// within 0 to 1. Anything else, or a NaN or infinite value in it, is
  /// refused (false) and changes nothing.
  bool loadChunk(const void* data, int32_t byteSize, bool isPreset);

  /// The state is the whole bank: a single program's values are no state
  /// of the instrument.
  int32_t stateSize() const override { return kBankBytes; }
  void saveState(uint8_t* bytes) override { copyBank(bytes); }
  bool loadState(const void* data, int32_t byteSize) override {
    return byteSize == kBankBytes && loadChunk(data, byteSize, false);
  }

  /// A new instrument at `sampleRate`; null without the memory.
  static Instrument* create(double sampleRate);

  ProgramBank& getBank() { return *bank; }
  Drum2Engine& getEngine() { return *engine; }

 protected:
  void startVoice(int voice, int velocity, int32_t frame) override;
  void chokeVoice(int voice, int32_t frame) override;

 private:
  /// Before a block: a note-on since the last one starts a clean reverb.
  void cleanReverbAfterNotes();

  KitSetup setup{brakkum2::kNumVoices, brakkum2::kVoiceNotes, true};
  std::unique_ptr<ProgramBank> bank;
  std::unique_ptr<Drum2Engine> engine;
  int32_t program = 0;
  // A note-on arrived since the last block (audio thread only).
  bool notesStarted = false;
};
