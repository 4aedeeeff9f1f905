// Brakkum2's synthesis engine: six voices reading the current program's
// values in place, two reverb send buffers and the reverb that turns them
// into the wet signal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Brakkum2Config.h"
#include "ChokeFade.h"
#include "Drum2LaneRenderer.h"
#include "Drum2Voice.h"
#include "NoiseGenerator.h"
#include "Reverb.h"

class Drum2Engine {
 public:
  /// params: the current program's 84 values (not owned).
  Drum2Engine(double sampleRate, float* params);
  ~Drum2Engine();
  Drum2Engine(const Drum2Engine&) = delete;
  Drum2Engine& operator=(const Drum2Engine&) = delete;

  /// Re-points the engine and its voices at another program's values.
  /// Sounding voices go on with their state and read the new values from
  /// their next read on.
  void attachParameters(float* params);

  /// Called after the value at `index` changed: a filter-mode slot
  /// re-selects its voice's filter output; other indices do nothing.
  void parameterUpdated(int32_t index);

  /// selectFilter on voices 1 to 6 in order.
  void selectFilters();

  /// Starts the voice that answers the engine note number (MIDI note - 12).
  void noteOn(int note, int32_t delay, float velocity);
  /// Starts voice `voice` (0 to 5) at frame `delay`; a fade under way ends.
  void trigger(int voice, int32_t delay, float velocity);
  /// Fades voice `voice` out from frame `delay` on (ChokeFade), when it
  /// sounds or is about to.
  void choke(int voice, int32_t delay);

  /// Makes both send buffers hold at least `frames` samples, and makes room
  /// for rendering the voices side by side in blocks that long. Called off
  /// the audio thread when the host announces its block size; false when the
  /// memory could not be had (the old buffers stay).
  bool reserveSendBuffers(int32_t frames);

  /// Renders one block: the voices dry into both outputs and into the send
  /// buffers, the reverb on the sends, the wet signal added to the outputs.
  /// Overwrites the first n samples of both outputs. The voices run side by
  /// side in vector lanes and the reverb a stretch of frames at a time. A
  /// voice whose output stops being a number (values far out of range) is
  /// switched off, a reverb that holds NaN or infinity is cleared, and the
  /// NaN or infinite samples leave the outputs as zeros.
  void renderBlock(float* out0, float* out1, int32_t n);
  /// The same with the voices one after another (Drum2Voice::render) and
  /// the reverb frame by frame: the plain form renderBlock is held to.
  void renderBlockPlain(float* out0, float* out1, int32_t n);
  /// renderBlock with the voices that have a pair in `own` (own[voice][0]
  /// not null) playing dry into it instead of both outputs, and the wet
  /// signal into `returnPair` when it is not null. Overwrites both outputs
  /// and `returnPair`, adds into the voices' pairs.
  void renderRouted(float* out0, float* out1, float* const (*own)[2], float* const returnPair[2], int32_t n);

  /// Eight lanes at a time (AVX) where the processor has it, else four
  /// (SSE2); both give the same bits. Tests and benchmarks try both.
  void useWideLanes(bool wide);
  bool usesWideLanes() const;

  double sampleRate;

  const float* getParameters() const;
  Drum2Voice& voice(int i) { return *voices[static_cast<size_t>(i)]; }
  NoiseGenerator& noiseGenerator() { return noise; }
  Reverb& getReverb() { return *reverb; }
  int32_t getSendCapacity() const { return sendCapacity; }

 private:
  void render(float* out0, float* out1, float* const (*own)[2], float* const returnPair[2], int32_t n, bool plain);
  /// The voices fading out, each rendered on its own, faded and added.
  void renderFading(unsigned fading, float* out0, float* out1, float* const (*own)[2], float* send0, float* send1,
                    int32_t n);
  /// After a block that came out with NaN or infinity in it.
  void recoverFromRunaway(float* const* buffers, int count, int32_t n);

  float* params;
  NoiseGenerator noise;
  std::array<std::unique_ptr<Drum2Voice>, brakkum2::kNumVoices> voices;
  std::unique_ptr<float[]> sendLeft;
  std::unique_ptr<float[]> sendRight;
  int32_t sendCapacity = 0;
  std::unique_ptr<Reverb> reverb;
  std::unique_ptr<Drum2LaneRenderer> lanes;
  std::array<ChokeFade, brakkum2::kNumVoices> fades;
  // Four buffers of scratchFrames each (dry and send), for a fading voice.
  std::unique_ptr<float[]> scratch;
  int32_t scratchFrames = 0;
};
