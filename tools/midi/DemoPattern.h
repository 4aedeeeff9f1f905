// The built-in demo: four bars of 4/4 on a sixteenth-note grid, one lane per
// note the instrument answers (kick, snare, hats, then toms and a crash).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KitSetup.h"
#include "MidiSchedule.h"

struct InstrumentDescription;

class DemoPattern {
 public:
  static constexpr int kBars = 4;
  static constexpr int kStepsPerBar = 16;
  static constexpr int kLanes = 8;

  // channel: the MIDI channel of the notes, 1 to 16.
  explicit DemoPattern(std::vector<int> laneNotes, double beatsPerMinute = 120.0, int channel = 10)
      : notes(std::move(laneNotes)), tempo(beatsPerMinute), midiChannel(channel) {}

  // The notes a loaded plug-in answers, in voice order without repeats,
  // from its build (InstrumentCatalogue::byIdentity) and its parameter
  // values (every format's are the VST 2.4 parameters, in the same order):
  // Trommex's Note parameters (per-note build), else the notes of its kit
  // setup where it keeps one (`setup`), else its fixed table, Brakkum2's six
  // notes; General MIDI drum notes for any other plug-in (null).
  static std::vector<int> notesFor(const InstrumentDescription* build, const std::vector<float>& values,
                                   const KitSetup::Values* setup = nullptr);
  // The channel the demo plays on for a setup that hears `channel` (0:
  // every channel, which takes the drums' channel 10).
  static int channelFor(int channel) { return channel == 0 ? 10 : channel; }

  const std::vector<int>& laneNotes() const { return notes; }
  // Note-ons (channel 10 unless told otherwise) with their note-offs a
  // sixteenth later.
  std::vector<ScheduledMidi> events(double sampleRate) const;
  // Frame where the four bars end.
  int64_t endFrame(double sampleRate) const;

 private:
  double stepFrames(double sampleRate) const { return sampleRate * 60.0 / tempo / 4.0; }

  std::vector<int> notes;
  double tempo;
  int midiChannel;
};
