// The built-in demo: four bars of 4/4 on a sixteenth-note grid, one lane per
// note the instrument answers (kick, snare, hats, then toms and a crash).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MidiSchedule.h"

struct InstrumentDescription;

class DemoPattern {
 public:
  static constexpr int kBars = 4;
  static constexpr int kStepsPerBar = 16;
  static constexpr int kLanes = 8;

  explicit DemoPattern(std::vector<int> laneNotes, double beatsPerMinute = 120.0)
      : notes(std::move(laneNotes)), tempo(beatsPerMinute) {}

  // The notes a loaded plug-in answers, in voice order without repeats,
  // from its build (InstrumentCatalogue::byIdentity) and its parameter
  // values (every format's are the VST 2.4 parameters, in the same order):
  // Trommex's Note parameters (per-note build) or its fixed table, Brakkum2's
  // six notes; General MIDI drum notes for any other plug-in (null).
  static std::vector<int> notesFor(const InstrumentDescription* build, const std::vector<float>& values);

  const std::vector<int>& laneNotes() const { return notes; }
  // Note-ons (channel 10) with their note-offs a sixteenth later.
  std::vector<ScheduledMidi> events(double sampleRate) const;
  // Frame where the four bars end.
  int64_t endFrame(double sampleRate) const;

 private:
  double stepFrames(double sampleRate) const { return sampleRate * 60.0 / tempo / 4.0; }

  std::vector<int> notes;
  double tempo;
};
