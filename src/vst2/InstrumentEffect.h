// What both drum instruments share on top of AudioEffectX: a stereo
// instrument without inputs whose state travels as a chunk, the texts and
// answers it identifies itself with, its MIDI note-ons handed on one by one,
// and room made for the host's blocks before audio starts.
#pragma once

#include <cstddef>

#include "AudioEffectX.h"
#include "BlockRoom.h"
#include "InstrumentDescription.h"

class InstrumentEffect : public AudioEffectX {
 public:
  /// Names itself as `description` says (which outlives the instrument).
  InstrumentEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams,
                   const InstrumentDescription& description);

  void resume() override;
  void setBlockSize(VstInt32 size) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override;
  /// 1 for the events the instrument receives, -1 for anything else.
  VstInt32 canDo(char* text) override;

 protected:
  /// Makes room for blocks of up to `frames` frames, so the audio thread
  /// need not allocate. Called when the host switches the instrument on and
  /// whenever it announces a block length, with that length capped at
  /// kMaxReservedFrames: a host announcing more gets this much.
  virtual void reserveFrames(VstInt32 frames) = 0;
  static constexpr VstInt32 kMaxReservedFrames = BlockRoom::kMaxFrames;

  /// Calls noteOn(note, velocity, deltaFrames) for every MIDI note-on with a
  /// velocity above zero in `events` (null: none), in list order, on any
  /// channel; note and velocity are 0 to 127.
  template <class NoteOn>
  static void forEachNoteOn(const VstEvents* events, NoteOn&& noteOn) {
    if (!events) return;
    // The record declares two entries and holds numEvents: index the list
    // through a pointer, not the declared array.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
      const VstEvent* event = list[i];
      if (!event || event->type != kVstMidiType) continue;
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
      const int status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
      const int note = midi->midiData[1] & 0x7F;
      const int velocity = midi->midiData[2] & 0x7F;
      if (status == 0x90 && velocity != 0) noteOn(note, velocity, midi->deltaFrames);
    }
  }

 private:
  const InstrumentDescription& description;
};
