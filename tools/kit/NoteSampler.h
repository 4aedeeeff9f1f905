// Plays single notes, each in a fresh instance: finds the notes an
// instrument answers (each note 0..127 once, briefly) and renders one-shot
// samples that last until the sound has stayed below -90 dBFS for 50 ms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NoteRenderer;

class NoteSampler {
 public:
  // -90 dBFS: below it a frame counts as quiet.
  static constexpr float kAudible = 3.16227766e-5f;
  // A note answers when it is audible within this time of its note-on.
  static constexpr double kProbeSeconds = 0.1;
  // A sample ends once the sound has stayed quiet this long.
  static constexpr double kQuietSeconds = 0.05;
  // The note-off follows the note-on after a sixteenth at 120 bpm (drums
  // ignore it; other instruments need one to end their notes).
  static constexpr double kNoteOffSeconds = 0.125;
  // Note-ons go to the drum channel (10).
  static constexpr uint8_t kNoteOn = 0x99;
  static constexpr uint8_t kNoteOff = 0x89;

  struct Sample {
    std::vector<float> frames;  // interleaved stereo, the quiet end trimmed
    float peak = 0.0f;
    // Still sounding when the longest length was reached.
    bool cut = false;
    // NaN or infinite samples (kept as 0).
    int64_t nonFinite = 0;
    int64_t frameCount() const { return static_cast<int64_t>(frames.size() / 2); }
  };

  explicit NoteSampler(NoteRenderer& noteRenderer) : renderer(noteRenderer) {}

  // The notes 0..127 that sound when played at velocity 127, each in a
  // fresh instance with `program` selected (-1: as set up).
  bool answeredNotes(int program, std::vector<int>& notes, std::string& error);

  // One note at `velocity` in a fresh instance, from its note-on until it
  // has stayed below kAudible for kQuietSeconds, at most maxFrames long,
  // trimmed after its last audible frame.
  bool sample(int program, int note, int velocity, int64_t maxFrames, Sample& out, std::string& error);

 private:
  NoteRenderer& renderer;
};
