/*
 * Renders single notes through a NoteRenderer block by block, giving each block only the events
 * that fall inside it: the note-on at frame 0 and the note-off kNoteOffSeconds later.
 * answeredNotes probes all 128 notes at velocity 127, each in its own fresh instance and for at
 * most kProbeSeconds, and stops a note early once a frame is audible. sample renders one note
 * until kQuietSeconds of quiet follow its last audible frame, or maxFrames is reached, and then
 * trims the quiet tail. Both call freshInstance before rendering and endInstance after it, and
 * return false with the renderer's error when an instance cannot be made.
 */
#include "NoteSampler.h"

#include <algorithm>
#include <cmath>

#include "NoteRenderer.h"

namespace {

// The note's events that fall into the block [start, start + frames).
void eventsOf(int note, int velocity, int64_t noteOff, int64_t start, int32_t frames, std::vector<MidiMessage>& out) {
  out.clear();
  const auto key = static_cast<uint8_t>(note);
  // Callers start at position 0, so the note-on lands at frame 0 of the first block.
  if (start == 0) out.push_back({0, NoteSampler::kNoteOn, key, static_cast<uint8_t>(velocity)});
  // noteOff is an absolute frame, sent only in the block that holds it: at 48000 Hz it is 6000,
  // which with 512-frame blocks falls in the block starting at 5632, at offset 368.
  if (noteOff >= start && noteOff < start + frames) {
    out.push_back({static_cast<int32_t>(noteOff - start), NoteSampler::kNoteOff, key, 0});
  }
}

}  // namespace

bool NoteSampler::answeredNotes(int program, std::vector<int>& notes, std::string& error) {
  notes.clear();
  const int32_t block = renderer.blockFrames();
  // At 48000 Hz the probe lasts 4800 frames, less than the 6000-frame note-off, so a probed note
  // never receives its note-off.
  const auto probeFrames = static_cast<int64_t>(std::ceil(kProbeSeconds * renderer.sampleRate()));
  const auto noteOff = static_cast<int64_t>(std::llround(kNoteOffSeconds * renderer.sampleRate()));
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  std::vector<MidiMessage> events;
  for (int note = 0; note < 128; ++note) {
    if (!renderer.freshInstance(program, error)) return false;
    bool sounds = false;
    // The loop ends after the block in which the note first sounds, so the rest of the probe is
    // not rendered.
    for (int64_t position = 0; position < probeFrames && !sounds; position += block) {
      // The last block is shortened: 4800 frames with 512-frame blocks give 9 full blocks and one
      // of 192.
      const auto frames = static_cast<int32_t>(std::min<int64_t>(block, probeFrames - position));
      eventsOf(note, 127, noteOff, position, frames, events);
      renderer.render(events, left.data(), right.data(), frames);
      for (int32_t i = 0; i < frames; ++i) {
        const auto k = static_cast<size_t>(i);
        // NaN compares false: a note that only outputs NaN does not count.
        if (std::fabs(left[k]) >= kAudible || std::fabs(right[k]) >= kAudible) sounds = true;
      }
    }
    renderer.endInstance();
    if (sounds) notes.push_back(note);
  }
  return true;
}

bool NoteSampler::sample(int program, int note, int velocity, int64_t maxFrames, Sample& out, std::string& error) {
  out = Sample{};
  if (!renderer.freshInstance(program, error)) return false;
  const int32_t block = renderer.blockFrames();
  const auto quietFrames = static_cast<int64_t>(std::ceil(kQuietSeconds * renderer.sampleRate()));
  const auto noteOff = static_cast<int64_t>(std::llround(kNoteOffSeconds * renderer.sampleRate()));
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  std::vector<MidiMessage> events;
  // -1 means nothing audible yet, which makes lastAudible + 1 the number of frames to keep.
  int64_t lastAudible = -1;
  int64_t position = 0;
  bool quiet = false;
  while (position < maxFrames && !quiet) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(block, maxFrames - position));
    eventsOf(note, velocity, noteOff, position, frames, events);
    renderer.render(events, left.data(), right.data(), frames);
    for (int32_t i = 0; i < frames; ++i) {
      // The end: quiet long enough. Whatever comes after does not count,
      // whatever the block size.
      if (position + i - (lastAudible + 1) >= quietFrames) {
        quiet = true;
        break;
      }
      float l = left[static_cast<size_t>(i)];
      float r = right[static_cast<size_t>(i)];
      // Each channel is counted on its own, so a frame with both sides NaN adds 2.
      if (!std::isfinite(l)) {
        l = 0.0f;
        ++out.nonFinite;
      }
      if (!std::isfinite(r)) {
        r = 0.0f;
        ++out.nonFinite;
      }
      const float level = std::max(std::fabs(l), std::fabs(r));
      if (level >= kAudible) lastAudible = position + i;
      out.peak = std::max(out.peak, level);
      out.frames.push_back(l);
      out.frames.push_back(r);
    }
    position += frames;
  }
  renderer.endInstance();
  // The note counts as cut only when maxFrames ended the loop before a full quiet run followed the
  // last audible frame.
  out.cut = !quiet && position - (lastAudible + 1) < quietFrames;
  // This drops the quiet frames pushed after the last audible one, up to quietFrames of them; a
  // note that never sounded ends up empty.
  out.frames.resize(static_cast<size_t>(2 * (lastAudible + 1)));
  return true;
}
