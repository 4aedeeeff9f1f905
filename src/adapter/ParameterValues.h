// How every format's adapter turns a parameter's value into what a host
// shows and back, steps a choice, and takes a note's velocity: one rule for
// all of them, so that the editions agree with each other and with the
// editors' value boxes.
#pragma once

#include <cstddef>

#include "ParameterSlot.h"

class Instrument;

class ParameterValues {
 public:
  /// The number a value box shows: trunc(value x 100) in float arithmetic,
  /// held inside int's range (0 for NaN).
  static int shownNumber(float value);

  /// The text of a stored value: the label of the choice it selects (for a
  /// value that selects none, `inUse`, the choice the voice keeps), or the
  /// shown number. Always terminated within `capacity` (> 0).
  static void text(const ParameterSlot& slot, float value, int inUse, char* buffer, size_t capacity);

  /// A shown number read back ("45" gives 0.45), held within 0 to 1; false
  /// for text that is no number. Spaces around the number are allowed.
  static bool parseShown(const char* text, double& value);

  /// The choice a stored value plays: the one it selects, or `inUse` when it
  /// selects none; always a valid choice number.
  static int choiceOf(const ParameterSlot& slot, float value, int inUse);
  /// The value stored for choice number `choice` (held to the choices).
  static float choiceValue(const ParameterSlot& slot, int choice);
  /// The choice whose label is `text` exactly; -1 for none.
  static int choiceNamed(const ParameterSlot& slot, const char* text);

  /// A list of `steps` + 1 entries (choices, programs) stepped by a
  /// normalized value as VST3 hosts step lists: min(steps, trunc(v x
  /// (steps + 1))), v held within 0 to 1 (NaN gives 0), and back.
  static int stepOf(double normalized, int steps);
  static double stepValue(int step, int steps);
  /// A program number handed over as a plain value (CLAP): rounded and held
  /// to the `count` programs; -1 for NaN.
  static int programOf(double plain, int count);
  /// The program of `instrument` named `text` exactly; -1 for none.
  static int programNamed(Instrument& instrument, const char* text);

  /// A unit value (0 to 1) from a host: NaN stays NaN (no setting), the
  /// rest held within 0 to 1.
  static double unit(double value);

  /// A note-on's velocity as a fraction (0 to 1) turned into the MIDI
  /// velocity the instruments take: round(127 v), at least 1 for any v above
  /// 0, infinity the loudest; 0 (no note) for NaN, 0 and below.
  static int midiVelocity(double velocity);
};
