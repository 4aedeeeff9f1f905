#include "ClapAudioPathDriver.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kEventRoom = 4096;

}  // namespace

ClapAudioPathDriver::ClapAudioPathDriver() {
  host.clapVersion = clap::kVersion;
  host.hostData = this;
  host.name = "real-time test host";
  host.vendor = "";
  host.url = "";
  host.version = "1";
  host.getExtension = [](const clap::Host*, const char* id) -> const void* {
    static const clap::HostParams params = {[](const clap::Host*, uint32_t) {},
                                            [](const clap::Host*, clap::Id, uint32_t) {}, [](const clap::Host*) {}};
    static const clap::HostThreadCheck threads = {
        [](const clap::Host* h) { return !static_cast<ClapAudioPathDriver*>(h->hostData)->inAudio; },
        [](const clap::Host* h) { return static_cast<ClapAudioPathDriver*>(h->hostData)->inAudio; }};
    if (std::strcmp(id, clap::kExtParams) == 0) return &params;
    if (std::strcmp(id, clap::kExtThreadCheck) == 0) return &threads;
    return nullptr;
  };
  host.requestRestart = [](const clap::Host*) {};
  host.requestProcess = [](const clap::Host*) {};
  host.requestCallback = [](const clap::Host* h) {
    static_cast<ClapAudioPathDriver*>(h->hostData)->callbackRequested = true;
  };
  inEvents.ctx = this;
  inEvents.size = [](const clap::InputEvents* list) {
    return static_cast<uint32_t>(static_cast<ClapAudioPathDriver*>(list->ctx)->eventCount);
  };
  inEvents.get = [](const clap::InputEvents* list, uint32_t index) -> const clap::EventHeader* {
    return &static_cast<ClapAudioPathDriver*>(list->ctx)->events[index].header;
  };
  outEvents.ctx = this;
  outEvents.tryPush = [](const clap::OutputEvents*, const clap::EventHeader*) { return true; };
  events.resize(kEventRoom);
}

ClapAudioPathDriver::~ClapAudioPathDriver() {
  if (plugin) {
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  if (entry) entry->deinit();
  if (library) dlclose(library);
}

bool ClapAudioPathDriver::load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) {
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  entry = library ? static_cast<const clap::PluginEntry*>(dlsym(library, "clap_entry")) : nullptr;
  if (!entry || !entry->init(path.c_str())) {
    entry = nullptr;
    error = path + ": no CLAP library";
    return false;
  }
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  const clap::PluginDescriptor* desc = factory ? factory->getPluginDescriptor(factory, 0) : nullptr;
  plugin = desc ? factory->createPlugin(factory, &host, desc->id) : nullptr;
  if (!plugin || !plugin->init(plugin)) {
    error = path + ": the plug-in could not be created";
    return false;
  }
  const auto* ext = static_cast<const clap::PluginParams*>(plugin->getExtension(plugin, clap::kExtParams));
  for (uint32_t i = 0; ext && i < ext->count(plugin); ++i) {
    clap::ParamInfo info{};
    if (ext->getInfo(plugin, i, &info)) params.push_back(info);
  }
  if (!plugin->activate(plugin, sampleRate, 1, static_cast<uint32_t>(maxBlock)) || !plugin->startProcessing(plugin)) {
    error = path + ": the plug-in would not start";
    return false;
  }
  return true;
}

void ClapAudioPathDriver::prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) {
  if (callbackRequested) {
    callbackRequested = false;
    plugin->onMainThread(plugin);
  }
  eventCount = 0;
  for (const ParameterChange& change : changes) {
    if (eventCount == kEventRoom) break;
    const clap::ParamInfo& info = params[static_cast<size_t>(change.index)];
    AnyEvent& e = events[eventCount++];
    std::memset(&e, 0, sizeof(e));
    e.value.header = {sizeof(clap::ParamValueEvent), 0, clap::kCoreEventSpace, clap::kParamValue, 0};
    e.value.paramId = info.id;
    e.value.noteId = -1;
    e.value.portIndex = e.value.channel = e.value.key = -1;
    // 0 to 1 over the parameter's range: the choices and the program too.
    e.value.value = info.minValue + change.value * (info.maxValue - info.minValue);
  }
  for (const MidiMessage& m : notes) {
    if (eventCount == kEventRoom) break;
    AnyEvent& e = events[eventCount++];
    std::memset(&e, 0, sizeof(e));
    const auto time = static_cast<uint32_t>(m.deltaFrames);
    const int status = m.status & 0xF0;
    if ((status == 0x90 || status == 0x80) && (noteTurn++ & 1)) {
      const bool on = status == 0x90 && m.data2 > 0;
      e.note.header = {sizeof(clap::NoteEvent), time, clap::kCoreEventSpace, on ? clap::kNoteOn : clap::kNoteOff, 0};
      e.note.noteId = -1;
      e.note.channel = static_cast<int16_t>(m.status & 0x0F);
      e.note.key = m.data1;
      e.note.velocity = m.data2 / 127.0;
    } else {
      e.midi.header = {sizeof(clap::MidiEvent), time, clap::kCoreEventSpace, clap::kMidi, 0};
      e.midi.data[0] = m.status;
      e.midi.data[1] = m.data1;
      e.midi.data[2] = m.data2;
    }
  }
  // Values at the first frame come before the notes already; the notes
  // are sorted.
}

void ClapAudioPathDriver::process(float* left, float* right, int32_t frames) {
  float* channels[2] = {left, right};
  clap::AudioBuffer output{channels, nullptr, 2, 0, 0};
  clap::Process p{};
  p.steadyTime = -1;
  p.framesCount = static_cast<uint32_t>(frames);
  p.audioOutputs = &output;
  p.audioOutputsCount = 1;
  p.inEvents = &inEvents;
  p.outEvents = &outEvents;
  inAudio = true;
  plugin->process(plugin, &p);
  inAudio = false;
}
