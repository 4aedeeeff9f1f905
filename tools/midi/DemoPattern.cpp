/*
 * Chooses the notes for the demo's lanes and turns the fixed lane patterns into timed note-on and
 * note-off pairs. notesFor falls back to the General MIDI drum notes when there is no build or its
 * values do not match it. It takes the kit setup's notes when the build has no note parameter, and
 * otherwise reads each voice's note through voiceNotes. events and endFrame share the step length
 * worked out from the tempo, so the pattern ends on the last step's note-off.
 */
#include "DemoPattern.h"

#include <algorithm>
#include <cmath>

#include "InstrumentDescription.h"

namespace {

// Kick, snare, closed hat, open hat, low tom, high-mid tom, high tom, crash.
const std::vector<int> kGeneralMidiNotes = {36, 38, 42, 46, 45, 48, 50, 49};

// One line of 64 sixteenths per lane: X accent, x normal, o soft, . rest.
// Bars 1 to 3 groove, bar 4 fills.
constexpr const char* kLanePatterns[DemoPattern::kLanes] = {
    "X.......X.X.....X.......X.X.....X.......X.X.....X.......X...X.X.",  // kick
    "....X.......X.......X.......X.......X.......X.......X.......X.xX",  // snare
    "X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.....",  // closed hat
    "..............o...............o...............o.....o...........",  // open hat
    "..........x...............................x.........X.x.........",  // tom / percussion
    "..........................x.......................x....Xx.......",  // tom
    "......................................................x..X......",  // tom
    "X...............................................................",  // crash
};

// Any other character, '.' included, gives 0, and events skips that step.
int velocityOf(char step) {
  switch (step) {
    case 'X':
      return 120;
    case 'x':
      return 90;
    case 'o':
      return 60;
    default:
      return 0;
  }
}

// The notes `description`'s voices answer, each once, in voice order;
// noteValue(voice) reads a voice's note parameter where it has one.
template <class NoteValue>
std::vector<int> voiceNotes(const InstrumentDescription& description, NoteValue noteValue) {
  std::vector<int> notes;
  for (int voice = 0; voice < description.voices; ++voice) {
    // The noteValue callback runs only when noteSlot >= 0, which keeps it from indexing values for
    // builds without a note parameter.
    const int note = description.voiceNote(voice, description.noteSlot >= 0 ? noteValue(voice) : 0.0f);
    if (note >= 0 && std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
  }
  // Negative notes are dropped and repeats keep their first place. If nothing is left, the General
  // MIDI list is used.
  return notes.empty() ? kGeneralMidiNotes : notes;
}

}  // namespace

std::vector<int> DemoPattern::notesFor(const InstrumentDescription* build, const std::vector<float>& values,
                                       const KitSetup::Values* setup) {
  // The size check guards the indexing done in the lambda at the end of notesFor.
  if (!build || (build->noteSlot >= 0 && values.size() != size_t(build->parameterCount()))) return kGeneralMidiNotes;
  // Unlike voiceNotes, this path has no General MIDI fallback and can return an empty list, which
  // leaves events with nothing to play. The loop stops at kMaxVoices to stay inside setup->note.
  if (setup && build->noteSlot < 0) {
    std::vector<int> notes;
    for (int voice = 0; voice < build->voices && voice < KitSetup::kMaxVoices; ++voice) {
      const int note = setup->note[voice];
      if (note >= 0 && std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
    return notes;
  }
  // Each voice's note sits at voice * slotsPerVoice + noteSlot: with 4 slots per voice and
  // noteSlot 1, voice 2 reads index 9.
  return voiceNotes(*build, [&](int voice) { return values[size_t(voice * build->slotsPerVoice + build->noteSlot)]; });
}

std::vector<ScheduledMidi> DemoPattern::events(double sampleRate) const {
  std::vector<ScheduledMidi> list;
  // At 48000 Hz and 120 bpm a sixteenth is 48000 * 60 / 120 / 4 = 6000 frames.
  const double step = stepFrames(sampleRate);
  // Notes beyond the eighth lane are unused. With fewer notes, the later lanes stay silent.
  const size_t lanes = std::min<size_t>(notes.size(), kLanes);
  for (int index = 0; index < kBars * kStepsPerBar; ++index) {
    // Both ends are rounded from the exact step grid, so a step's note-off frame equals the next
    // step's note-on frame: at 44100 Hz, where a step is 5512.5 frames, step 1 starts at 5513.
    const auto onFrame = static_cast<int64_t>(std::floor(index * step + 0.5));
    const auto offFrame = static_cast<int64_t>(std::floor((index + 1) * step + 0.5));
    for (size_t lane = 0; lane < lanes; ++lane) {
      const int velocity = velocityOf(kLanePatterns[lane][index]);
      if (velocity == 0) continue;
      // The list is not in frame order. A stable sort by frame, as in MidiSchedule::setEvents,
      // keeps a step's note-off ahead of the next step's note-on at the same frame.
      const auto note = static_cast<uint8_t>(notes[lane] & 0x7F);
      // Channel 1 to 16 becomes 0 to 15: the default channel 10 gives note-on status 0x99.
      const auto channel = static_cast<uint8_t>((midiChannel - 1) & 0x0F);
      list.push_back({onFrame, static_cast<uint8_t>(0x90 | channel), note, static_cast<uint8_t>(velocity)});
      list.push_back({offFrame, static_cast<uint8_t>(0x80 | channel), note, 0});
    }
  }
  return list;
}

int64_t DemoPattern::endFrame(double sampleRate) const {
  // This is rounded the same way as offFrame, so it equals the last step's note-off: 384000 at
  // 48000 Hz and 120 bpm.
  return static_cast<int64_t>(std::floor(kBars * kStepsPerBar * stepFrames(sampleRate) + 0.5));
}
