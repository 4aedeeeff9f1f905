// Trommex's synthesis engine: the parameter store the plug-in's parameters
// live in, and the eight voices that render from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ChokeFade.h"
#include "DrumLaneRenderer.h"
#include "DrumVoice.h"
#include "NoiseGenerator.h"
#include "TrommexConfig.h"

class DrumEngine {
 public:
  explicit DrumEngine(double sampleRate);
  virtual ~DrumEngine();
  DrumEngine(const DrumEngine&) = delete;
  DrumEngine& operator=(const DrumEngine&) = delete;

  /// Called after the value at `index` was stored: a Filter slot re-selects
  /// its voice's filter output; index 100 re-selects all eight.
  virtual void parameterUpdated(int32_t index);

  /// Starts every voice that answers `note` at frame `delay`.
  void noteOn(int note, int32_t delay, float velocity);
  /// Starts voice `voice` (0 to 7) at frame `delay`; a fade under way ends.
  void trigger(int voice, int32_t delay, float velocity);
  /// Fades voice `voice` out from frame `delay` on (ChokeFade), when it
  /// sounds or is about to.
  void choke(int voice, int32_t delay);

  /// Adds every voice into the two buffers, voices 1 to 8 in order. The
  /// voices run side by side in vector lanes; a block longer than the room
  /// reserved renders voice by voice, with the same result. A voice whose
  /// output stops being a number (values far out of range) is switched off
  /// and its NaN or infinite samples leave the buffers as zeros.
  void renderBlock(float* out0, float* out1, int32_t n);
  /// The same, always voice by voice (DrumVoice::render on voices 1 to 8):
  /// the plain form renderBlock is held to.
  void renderVoices(float* out0, float* out1, int32_t n);
  /// renderBlock with the voices that have a pair in `own` (own[voice][0]
  /// not null) adding into it instead of the two buffers.
  void renderRouted(float* out0, float* out1, float* const (*own)[2], int32_t n);

  /// Makes room for side-by-side rendering of blocks up to `frames` long.
  /// Allocates: call it before audio runs. False without the memory.
  bool reserveFrames(int32_t frames);
  int32_t reservedFrames() const;
  /// Room the engine reserves when it is created.
  static constexpr int32_t kDefaultReservedFrames = 1024;
  /// Eight lanes at a time (AVX) where the processor has it, else four
  /// (SSE2); both give the same bits. Tests and benchmarks try both.
  void useWideLanes(bool wide);
  bool usesWideLanes() const;

  float* params = nullptr;
  double sampleRate;
  const int32_t numParams = trommex::kNumParams;

  DrumVoice& voice(int i) { return *voices[static_cast<size_t>(i)]; }
  NoiseGenerator& noiseGenerator() { return noise; }

 private:
  void render(float* out0, float* out1, float* const (*own)[2], int32_t n, bool plain);
  /// The voices fading out, each rendered on its own, faded and added.
  void renderFading(unsigned fading, float* out0, float* out1, float* const (*own)[2], int32_t n);
  /// After a block that came out with NaN or infinity in it.
  void recoverFromRunaway(float* out0, float* out1, float* const (*own)[2], int32_t n);

  NoiseGenerator noise;
  std::array<std::unique_ptr<DrumVoice>, trommex::kNumVoices> voices;
  std::unique_ptr<DrumLaneRenderer> lanes;
  std::array<ChokeFade, trommex::kNumVoices> fades;
  // Two buffers of scratchFrames each, for a fading voice.
  std::unique_ptr<float[]> scratch;
  int32_t scratchFrames = 0;
};
