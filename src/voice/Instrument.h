// What a drum instrument offers any plug-in interface, with no interface's
// types in it: a sample rate, room reserved for blocks before audio runs,
// one 32-bit float per parameter (0 to 1), MIDI note-ons placed at a frame
// of the next block, blocks rendered into two outputs, its saved state and
// its programs. Each plug-in format (VST 2.4, VST3, CLAP, LV2) is a thin
// adapter around an Instrument; InstrumentDescription says what it is.
//
// Threads: render and noteOn run on the audio thread; setParameter may come
// from any thread (each value is one relaxed 32-bit store); setSampleRate and
// reserveFrames run while audio is stopped. Nothing on the audio path
// allocates, locks or calls the system, as long as blocks stay within the
// room reserved.
#pragma once

#include <cstdint>

#include "KitSetup.h"
#include "OutputPairs.h"

class Instrument {
 public:
  virtual ~Instrument() = default;

  virtual int32_t parameterCount() const = 0;

  /// The rate the engine renders at. A rate it cannot render at (below
  /// ValueChecks::kLowestRate, NaN, infinite) is refused: false, and the
  /// last usable rate stays.
  virtual bool setSampleRate(double rate) = 0;
  virtual double getSampleRate() const = 0;

  /// Makes room for blocks of up to `frames` frames. Allocates: call it
  /// before audio runs. False without the memory (the old room stays).
  virtual bool reserveFrames(int32_t frames) = 0;
  virtual int32_t reservedFrames() const = 0;
  /// The longest block render takes without allocating. Rendering a block
  /// in pieces gives other samples than in one (the voices draw their noise
  /// block by block): an interface that must not allocate renders longer
  /// blocks in pieces only as a last resort.
  virtual int32_t allocationFreeFrames() const = 0;

  /// Stores `value` for parameter `index`, held within 0 to 1 (values in
  /// range exactly as given). An index out of range or a NaN or infinite
  /// value changes nothing: false.
  virtual bool setParameter(int32_t index, float value) = 0;
  /// The stored value; 0 for an index out of range.
  virtual float getParameter(int32_t index) const = 0;

  /// For a choice parameter (a voice's filter output): the choice its voice
  /// plays now, which a stored value that selects no choice leaves as it
  /// was (ParameterSlot::selectedChoice). 0 for any other index.
  virtual int choiceInUse(int32_t index) const = 0;

  /// A MIDI note-on (note and velocity 0 to 127, velocity above 0) whose
  /// sound starts at `frame` of the next rendered block; a frame beyond that
  /// block carries the start into later ones. Note-ons for the same voice
  /// before one block: the last one is heard.
  virtual void noteOn(int note, int velocity, int32_t frame) = 0;

  /// Renders n frames into both outputs, overwriting them.
  virtual void render(float* out0, float* out1, int32_t n) = 0;

  // The kit setup (KitSetup), which the VST3, CLAP and LV2 editions offer
  // and the VST 2.4 edition leaves at its defaults: notes heard through
  // playNote and blocks rendered through renderPairs follow it.
  virtual KitSetup& kitSetup() = 0;
  const KitSetup& kitSetup() const { return const_cast<Instrument*>(this)->kitSetup(); }

  /// A MIDI note-on on `channel` (0 to 15; -1 when the event names none),
  /// as the kit setup hears it: every voice set to `note` starts at `frame`
  /// (as noteOn starts it), and the sounding voices of their choke groups
  /// fade out from that frame on (ChokeFade). With the default setup the
  /// same as noteOn.
  void playNote(int channel, int note, int velocity, int32_t frame);
  /// The note voice `voice` answers now (the setup's, or its Note value's);
  /// -1 for none.
  virtual int voiceNote(int voice) const = 0;

  /// Renders n frames into the main pair and, where the setup puts a voice
  /// or the reverb return on its own output and `pairs` offers one, into
  /// that pair instead, overwriting every pair it was given. The main pair
  /// is what render gives of the voices left on it; with every voice on the
  /// main pair, render's samples exactly.
  virtual void renderPairs(const OutputPairs& pairs, int32_t n) = 0;

  /// The state a project saves (the VST 2.4 chunk): its size, fixed for
  /// the instrument's life, and a consistent copy of it, read value by
  /// value so the audio thread may go on changing values meanwhile.
  virtual int32_t stateSize() const = 0;
  virtual void saveState(uint8_t* bytes) = 0;
  /// Loads a state of exactly stateSize() bytes; anything else, or a NaN or
  /// infinite value in it, is refused (false) and changes nothing.
  virtual bool loadState(const void* data, int32_t byteSize) = 0;

  /// Programs: an instrument with one program has nothing to choose.
  virtual int32_t programCount() const { return 1; }
  virtual int32_t getProgram() const { return 0; }
  /// A program out of range is ignored.
  virtual void setProgram(int32_t /*program*/) {}
  /// Program `program`'s name as the instrument holds it now (renamed
  /// programs included), terminated, at most 24 characters; empty for a
  /// program out of range.
  virtual void programName(int32_t program, char name[25]);

 protected:
  /// Starts voice `voice` at `frame` of the next block, as noteOn does.
  virtual void startVoice(int voice, int velocity, int32_t frame) = 0;
  /// Fades voice `voice` out from `frame` of the next block, if it sounds
  /// or is about to.
  virtual void chokeVoice(int voice, int32_t frame) = 0;

  /// The pair each voice (kMaxVoices entries) and the return play into for
  /// `pairs` under the setup: its own when set so and offered (and apart
  /// from the main pair), else none (null): the main pair. Clears the first
  /// n frames of every pair offered besides the main one, so the block
  /// overwrites them all.
  struct RoutedPairs {
    float* voice[KitSetup::kMaxVoices][2];
    float* reverb[2];
    bool routed;  // some voice or the return plays apart from the main pair
  };
  RoutedPairs route(const OutputPairs& pairs, int32_t n) const;
};
