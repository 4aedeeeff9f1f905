// The fade that silences a voice whose choke group another voice starts
// in: from a frame of the next block on, the voice's output is scaled down
// in equal steps to nothing within kSeconds, and then the voice is switched
// off. A straight ramp of L frames moves the level by 1/L a frame, so a
// voice at full level steps by at most 1/L more than it moves by itself.
#pragma once

#include <cstdint>

class ChokeFade {
 public:
  static constexpr double kSeconds = 0.005;
  /// The fade's length in frames at `sampleRate`: at least one.
  static int32_t lengthAt(double sampleRate);

  /// Starts fading at frame `frame` of the next block (later blocks for a
  /// frame past it), over `length` frames. A fade already under way goes
  /// on as it was.
  void begin(int32_t frame, int32_t length);
  /// The voice started again: no fade.
  void cancel() { fading = false; }
  bool active() const { return fading; }

  /// Scales frames 0..n-1 of `count` buffers (null ones skipped) by the fade
  /// and moves it on by n frames. True when the fade has reached nothing:
  /// switch the voice off.
  bool apply(float* const* buffers, int count, int32_t n);

 private:
  bool fading = false;
  int32_t at = 0;      // first frame of the fade in the next block
  int32_t done = 0;    // frames of the fade already past
  int32_t length = 1;  // frames from full level to nothing
};
