/*
 * Hosts a CLAP plug-in for the real-time test: load() gets it running through ClapInstrumentHost
 * and wires the input and output event lists, prepare() fills the events vector outside the audio
 * path, and process() builds one process block on the stack. The input list reads straight from
 * the events vector through its ctx pointer, so prepare() has to run before each process() and the
 * vector must not change during it.
 */
#include "ClapAudioPathDriver.h"

namespace {

clap::EventHeader header(uint32_t size, uint32_t time, uint16_t type) {
  return {size, time, clap::kCoreEventSpace, type, 0};
}

}  // namespace

bool ClapAudioPathDriver::load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) {
  if (!host.load(path, sampleRate, maxBlock, error)) return false;
  // Reserved once, so later blocks' push_back calls reuse this room after clear().
  events.reserve(4096);
  input.ctx = this;
  input.size = [](const clap::InputEvents* list) {
    return static_cast<uint32_t>(static_cast<ClapAudioPathDriver*>(list->ctx)->events.size());
  };
  input.get = [](const clap::InputEvents* list, uint32_t index) -> const clap::EventHeader* {
    return &static_cast<ClapAudioPathDriver*>(list->ctx)->events[index].header;
  };
  output.ctx = this;
  output.tryPush = [](const clap::OutputEvents*, const clap::EventHeader*) { return true; };
  return true;
}

void ClapAudioPathDriver::prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) {
  events.clear();
  // Values at the block start, then the notes in frame order.
  for (const ParameterChange& change : changes) {
    const clap::ParamInfo& info = host.parameterInfo(change.index);
    AnyEvent e{};
    e.value.header = header(sizeof(clap::ParamValueEvent), 0, clap::kParamValue);
    e.value.paramId = info.id;
    e.value.noteId = -1;
    e.value.portIndex = -1;
    e.value.channel = -1;
    e.value.key = -1;
    // Maps the test's 0 to 1 value onto the parameter's own range, e.g. 0.25 over a range of -12
    // to 12 gives -6.
    e.value.value = info.minValue + change.value * (info.maxValue - info.minValue);
    events.push_back(e);
  }
  for (const MidiMessage& note : notes) {
    AnyEvent e{};
    e.midi.header = header(sizeof(clap::MidiEvent), static_cast<uint32_t>(note.deltaFrames), clap::kMidi);
    e.midi.portIndex = 0;
    e.midi.data[0] = note.status;
    e.midi.data[1] = note.data1;
    e.midi.data[2] = note.data2;
    events.push_back(e);
  }
}

void ClapAudioPathDriver::process(float* left, float* right, int32_t frames) {
  float* channels[2] = {left, right};
  // No 64-bit data, two 32-bit output channels, zero latency and no constant-channel mask.
  clap::AudioBuffer buffer{channels, nullptr, 2, 0, 0};
  clap::Process block{};
  // -1 tells the plug-in that no steady sample counter is given.
  block.steadyTime = -1;
  block.framesCount = static_cast<uint32_t>(frames);
  block.audioOutputs = &buffer;
  block.audioOutputsCount = 1;
  block.inEvents = &input;
  block.outEvents = &output;
  host.plugin()->process(host.plugin(), &block);
}
