/*
 * Drives a VST3 processor that Vst3Instrument has loaded and started. prepare() turns one block's
 * parameter changes into points at offset 0, keyed by parameter id, and turns its MIDI note-ons
 * and note-offs into VST3 note events. process() wraps the caller's left and right buffers as a
 * single stereo output bus and makes one real-time, 32-bit process call. That call carries both
 * lists, so prepare() must come first for each block.
 */
#include "Vst3AudioPathDriver.h"

bool Vst3AudioPathDriver::load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) {
  return host.load(path, sampleRate, maxBlock, error);
}

void Vst3AudioPathDriver::prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) {
  parameterChanges.clear();
  // The harness gives parameter indices, which host.info maps to the ids VST3 expects.
  for (const ParameterChange& change : changes) parameterChanges.add(host.info(change.index).id, 0, change.value);
  events.clear();
  for (const MidiMessage& note : notes) {
    const int status = note.status & 0xF0;
    // Any status other than note-on or note-off, such as a controller, is dropped.
    if (status != 0x90 && status != 0x80) continue;
    vst3::Event event{};
    event.sampleOffset = note.deltaFrames;
    // A note-on with velocity 0 becomes a note-off: 0x99 36 0 gives a note-off on channel 9, pitch
    // 36.
    if (status == 0x90 && note.data2 != 0) {
      event.type = vst3::Event::kNoteOnEvent;
      event.noteOn.channel = static_cast<vst3::int16>(note.status & 0x0F);
      event.noteOn.pitch = static_cast<vst3::int16>(note.data1 & 0x7F);
      // Velocity is scaled to 0..1, so 100 becomes about 0.787.
      event.noteOn.velocity = static_cast<float>(note.data2 & 0x7F) / 127.0f;
      event.noteOn.noteId = -1;
    } else {
      event.type = vst3::Event::kNoteOffEvent;
      event.noteOff.channel = static_cast<vst3::int16>(note.status & 0x0F);
      event.noteOff.pitch = static_cast<vst3::int16>(note.data1 & 0x7F);
      event.noteOff.velocity = static_cast<float>(note.data2 & 0x7F) / 127.0f;
      event.noteOff.noteId = -1;
    }
    events.add(event);
  }
}

void Vst3AudioPathDriver::process(float* left, float* right, int32_t frames) {
  // The process data has no input buses, only this one stereo output.
  float* channels[2] = {left, right};
  vst3::AudioBusBuffers output{};
  output.numChannels = 2;
  output.channelBuffers32 = channels;
  vst3::ProcessData data{};
  data.processMode = vst3::kRealtime;
  data.symbolicSampleSize = vst3::kSample32;
  data.numSamples = frames;
  data.numOutputs = 1;
  data.outputs = &output;
  data.inputParameterChanges = &parameterChanges;
  data.inputEvents = &events;
  host.processor()->process(data);
}
