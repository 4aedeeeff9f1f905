// One render of drumrender: a schedule of MIDI played through a loaded
// instrument in blocks of --block frames into a WAV file, at the level the
// options ask for (--gain, or --normalize: the whole render first waits in
// a temporary file beside the output, then a second pass scales it).
// Non-finite samples are counted and written as 0; a progress bar shows on
// a terminal once a render takes longer than a second.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "InstrumentHost.h"
#include "MidiSchedule.h"
#include "RenderOptions.h"

class RenderJob {
 public:
  // The level of what is written: peak, sum of squares, clipped samples.
  struct Levels {
    double peak = 0.0;
    double sumSquares = 0.0;
    int64_t overFullScale = 0;

    void add(float sample) {
      const double level = std::fabs(sample);
      peak = std::max(peak, level);
      sumSquares += static_cast<double>(sample) * sample;
      overFullScale += level > 1.0;
    }
  };

  struct Result {
    double renderedPeak = 0.0;  // the plug-in's own output
    Levels written;             // what was written, after the gain
    int64_t nonFinite = 0;      // NaN and infinite samples, written as 0
    int64_t firstNonFinite = -1;
    double gainDb = 0.0;        // the gain applied
    bool belowSilence = false;  // --normalize left a render below the silence line as it was
  };

  /// The gain --normalize applies to a render that peaks at `peak` (at or
  /// above the silence line) to bring it to `levelDb`: at most +90 dB.
  static double normalizeScale(double peak, double levelDb);

  /// Renders `total` frames of `schedule` through `instrument` into
  /// options.out (its main pair: with a voice set to its own output, the
  /// mix without it). False with error set, leaving no file there.
  static bool run(const RenderOptions& options, InstrumentHost& instrument, MidiSchedule& schedule, int64_t total,
                  Result& result, std::string& error);
};
