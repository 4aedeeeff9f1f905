// Trommex as an instrument of its own, with no plug-in interface: the engine
// and its parameter store (which is also the chunk), the sample rate, MIDI
// note-ons and blocks. Every plug-in format adapts it.
#pragma once

#include <cstdint>
#include <memory>

#include "DrumEngine.h"
#include "Instrument.h"
#include "TrommexConfig.h"

class DrumInstrument : public Instrument {
 public:
  /// Starts with the default values ("Default") at `sampleRate`.
  explicit DrumInstrument(double sampleRate = kDefaultSampleRate);
  ~DrumInstrument() override;
  DrumInstrument(const DrumInstrument&) = delete;
  DrumInstrument& operator=(const DrumInstrument&) = delete;

  /// The rate the engine starts at, so a host that renders or triggers
  /// before it sends its rate gets sound, not a division by zero.
  static constexpr double kDefaultSampleRate = 44100.0;

  int32_t parameterCount() const override { return trommex::kNumParams; }
  /// A changed rate re-selects every voice's filter output.
  bool setSampleRate(double rate) override;
  double getSampleRate() const override;
  /// Blocks up to this long render side by side; longer ones voice by
  /// voice, with the same result and still without allocating.
  bool reserveFrames(int32_t frames) override;
  int32_t reservedFrames() const override;
  /// Any block: those past the room render voice by voice.
  int32_t allocationFreeFrames() const override { return INT32_MAX; }
  /// Stores the value held within 0 to 1 (ValueChecks::clampToRange). A
  /// Filter slot re-selects its voice's filter output.
  bool setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) const override;
  int choiceInUse(int32_t index) const override;
  /// Velocity scales by 1/128; the note chooses voices by their Note value
  /// (per-note build) or the fixed table.
  void noteOn(int note, int velocity, int32_t frame) override;
  void render(float* out0, float* out1, int32_t n) override;

  KitSetup& kitSetup() override { return setup; }
  /// The fixed build: the setup's note; the per-note build: the Note value's.
  int voiceNote(int voice) const override;
  void renderPairs(const OutputPairs& pairs, int32_t n) override;

  /// The chunk: the live parameter store, parameter k as a little-endian
  /// float at bytes 4k..4k+3.
  float* chunkData() { return engine->params; }
  static constexpr int32_t kChunkBytes = 4 * trommex::kNumParams;
  /// A copy of the chunk (kChunkBytes bytes), read value by value, so the
  /// audio thread may go on changing values meanwhile.
  void copyChunk(uint8_t* bytes) const;
  /// Loads a chunk of exactly kChunkBytes bytes, each value held within 0 to
  /// 1; any other size, or a NaN or infinite value in it, is refused (false)
  /// and changes nothing.
  bool loadChunk(const void* data, int32_t byteSize);

  /// The state is the chunk.
  int32_t stateSize() const override { return kChunkBytes; }
  void saveState(uint8_t* bytes) override { copyChunk(bytes); }
  bool loadState(const void* data, int32_t byteSize) override { return loadChunk(data, byteSize); }

  /// A new instrument at `sampleRate`; null without the memory.
  static Instrument* create(double sampleRate);

  DrumEngine& getEngine() { return *engine; }

 protected:
  void startVoice(int voice, int velocity, int32_t frame) override;
  void chokeVoice(int voice, int32_t frame) override;

 private:
  std::unique_ptr<DrumEngine> engine;
  KitSetup setup{trommex::kNumVoices, trommex::kFixedNote ? trommex::kFixedNotes : nullptr, false};
};
