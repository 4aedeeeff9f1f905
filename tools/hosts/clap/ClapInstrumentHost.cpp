/*
 * Hosts a CLAP instrument library behind InstrumentHost. load opens the library and runs
 * clap_entry's init. It takes the first descriptor, or the one matching wantedId, then creates,
 * activates and starts the plug-in. It also splits off a stepped parameter named "Program" from
 * the others. setParameter only queues changes in pending; renderBlock sends them as value events
 * at the start of the next block, before the MIDI turned into note or MIDI events. State passes
 * through byte streams, and the kit setup is read and written inside that state with
 * KitStateBytes. Callbacks made from the wrong thread are recorded in faults. A requested callback
 * runs after each block or flush.
 */
#include "ClapInstrumentHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "InstrumentCatalogue.h"
#include "KitStateBytes.h"

namespace {

// One input event of any kind this host sends.
union AnyEvent {
  // Every member begins with a clap::EventHeader, so header reads the common part of whichever
  // event was stored, and EventList hands out its address.
  clap::EventHeader header;
  clap::NoteEvent note;
  clap::MidiEvent midi;
  clap::ParamValueEvent value;
};

// Shows the vector to the plug-in as a CLAP input list. record.ctx points back at this object, so
// an EventList has to stay where it was built while the plug-in reads it.
struct EventList {
  clap::InputEvents record;
  std::vector<AnyEvent> events;

  EventList() {
    record.ctx = this;
    record.size = [](const clap::InputEvents* list) {
      return static_cast<uint32_t>(static_cast<EventList*>(list->ctx)->events.size());
    };
    record.get = [](const clap::InputEvents* list, uint32_t index) -> const clap::EventHeader* {
      auto& events = static_cast<EventList*>(list->ctx)->events;
      // An index past the end gives null rather than reading outside the vector.
      return index < events.size() ? &events[index].header : nullptr;
    };
  }
};

clap::EventHeader header(uint32_t size, uint32_t time, uint16_t type) {
  return {size, time, clap::kCoreEventSpace, type, 0};
}

AnyEvent valueEvent(clap::Id id, double value, uint32_t time) {
  AnyEvent e{};
  e.value.header = header(sizeof(clap::ParamValueEvent), time, clap::kParamValue);
  e.value.paramId = id;
  // -1 for note, port, channel and key makes the value apply to the parameter as a whole, not to
  // one note.
  e.value.noteId = -1;
  e.value.portIndex = -1;
  e.value.channel = -1;
  e.value.key = -1;
  e.value.value = value;
  return e;
}

// Streams over a byte vector; reads hand out at most 100 bytes at a time, as
// hosts that read from files in pieces do.
struct ByteStreams {
  // Not owned; the vector must outlive the streams made from it.
  std::vector<uint8_t>* bytes;
  size_t position = 0;

  clap::OStream out() {
    return {this, [](const clap::OStream* s, const void* buffer, uint64_t size) -> int64_t {
              auto& self = *static_cast<ByteStreams*>(s->ctx);
              const auto* b = static_cast<const uint8_t*>(buffer);
              // Every write is taken whole and reported as fully written.
              self.bytes->insert(self.bytes->end(), b, b + size);
              return static_cast<int64_t>(size);
            }};
  }
  clap::IStream in() {
    return {this, [](const clap::IStream* s, void* buffer, uint64_t size) -> int64_t {
              auto& self = *static_cast<ByteStreams*>(s->ctx);
              // For example, a 250-byte state read in calls of 1000 gives 100, 100, 50, then 0,
              // which tells the plug-in the stream has ended.
              const size_t n = std::min<size_t>({static_cast<size_t>(size), 100, self.bytes->size() - self.position});
              if (n > 0) std::memcpy(buffer, self.bytes->data() + self.position, n);
              self.position += n;
              return static_cast<int64_t>(n);
            }};
  }
};

}  // namespace

struct ClapInstrumentHost::Library {
#ifdef _WIN32
  HMODULE handle = nullptr;
  ~Library() {
    if (handle) FreeLibrary(handle);
  }
  bool open(const std::string& path) {
    return (handle = LoadLibraryA(path.c_str())) != nullptr;
  }
  void* symbol(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(handle, name));
  }
  static std::string lastError() {
    return "cannot load it";
  }
#else
  void* handle = nullptr;
  ~Library() {
    if (handle) dlclose(handle);
  }
  bool open(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than
    // mid-render; RTLD_LOCAL keeps the library's symbols from later loads.
    return (handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr;
  }
  void* symbol(const char* name) {
    return dlsym(handle, name);
  }
  static std::string lastError() {
    const char* e = dlerror();
    // dlerror answers null when no error is pending.
    return e ? e : "cannot load it";
  }
#endif
  const clap::PluginEntry* entry = nullptr;
};

ClapInstrumentHost::ClapInstrumentHost() {
  hostRecord.clapVersion = clap::kVersion;
  // hostData lets each callback find this host again, so the host must not move while a plug-in is
  // loaded.
  hostRecord.hostData = this;
  hostRecord.name = "drums test host";
  hostRecord.vendor = "Grumvald Global Entertainment";
  hostRecord.url = "";
  hostRecord.version = "1.0";
  hostRecord.getExtension = hostExtension;
  hostRecord.requestRestart = [](const clap::Host*) {};
  hostRecord.requestProcess = [](const clap::Host*) {};
  // Only the flag is set here; the plug-in's onMainThread runs later, after a block or a flush.
  hostRecord.requestCallback = [](const clap::Host* h) { of(h).callbackRequested = true; };
}

ClapInstrumentHost::~ClapInstrumentHost() {
  unload();
}

// Teardown runs in reverse of load: stop processing, deactivate, destroy, then deinit the entry
// and close the library. It also works when nothing is loaded.
void ClapInstrumentHost::unload() {
  if (instance) {
    if (processing) instance->stopProcessing(instance);
    instance->deactivate(instance);
    instance->destroy(instance);
    instance = nullptr;
  }
  if (library && library->entry) library->entry->deinit();
  library.reset();
  processing = false;
  desc = nullptr;
  paramsExt = nullptr;
  stateExt = nullptr;
  description = nullptr;
  portNames.clear();
}

bool ClapInstrumentHost::onAudioThread() const {
  // One thread plays both parts here: the audio thread is the time inside
  // process() on the thread that renders; another thread's calls meanwhile
  // (a test's) are the main thread's.
  return inAudio.load() && audioThread.load() == std::this_thread::get_id();
}

void ClapInstrumentHost::fault(const char* call, bool mustBeMain) {
  // A fault is recorded when a call is made on the wrong thread. With mustBeMain true, it is
  // recorded only from inside process(); with false, only from outside it.
  if (mustBeMain == onAudioThread()) faults.push_back(call);
}

const void* ClapInstrumentHost::hostExtension(const clap::Host* host, const char* id) {
  // These tables are shared by every host; each callback reaches its own host through h.
  static const clap::HostParams params = {
      [](const clap::Host* h, uint32_t) {
        of(h).fault("params.rescan", true);
        ++of(h).rescanCount;
      },
      [](const clap::Host* h, clap::Id, uint32_t) { of(h).fault("params.clear", true); },
      [](const clap::Host* h) { of(h).callbackRequested = true; }};
  // Main thread and audio thread are the two sides of one test: the audio thread is the rendering
  // thread inside process(), and every other case counts as main.
  static const clap::HostThreadCheck threadCheck = {[](const clap::Host* h) { return !of(h).onAudioThread(); },
                                                    [](const clap::Host* h) { return of(h).onAudioThread(); }};
  static const clap::HostState state = {[](const clap::Host* h) { of(h).fault("state.mark_dirty", true); }};
  // With offerExtensions false, the plug-in sees a host with no extensions at all.
  if (!host || !id || !of(host).offerExtensions) return nullptr;
  if (std::strcmp(id, clap::kExtParams) == 0) return &params;
  if (std::strcmp(id, clap::kExtThreadCheck) == 0) return &threadCheck;
  if (std::strcmp(id, clap::kExtState) == 0) return &state;
  return nullptr;
}

bool ClapInstrumentHost::load(const std::string& path, double sampleRate, int32_t maxBlockFrames, std::string& error) {
  // Each load starts from nothing, so a second load replaces the first plug-in.
  unload();
  library = std::make_unique<Library>();
  if (!library->open(path)) {
    error = path + ": " + Library::lastError();
    library.reset();
    return false;
  }
  // The entry is kept in library so unload can call deinit before the library is closed.
  library->entry = static_cast<const clap::PluginEntry*>(library->symbol("clap_entry"));
  const clap::PluginEntry* entry = library->entry;
  if (!entry || !clap::compatible(entry->clapVersion) || !entry->init || !entry->getFactory) {
    error = path + ": no CLAP entry (clap_entry) of version 1 or later";
    library.reset();
    return false;
  }
  if (!entry->init(path.c_str())) {
    library->entry = nullptr;
    error = path + ": the library's init failed";
    library.reset();
    return false;
  }
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  const uint32_t count = factory ? factory->getPluginCount(factory) : 0;
  // The loop stops at the first match. An empty wantedId takes the first descriptor that has an
  // id.
  for (uint32_t i = 0; i < count && !desc; ++i) {
    const clap::PluginDescriptor* d = factory->getPluginDescriptor(factory, i);
    if (d && d->id && (wantedId.empty() || wantedId == d->id)) desc = d;
  }
  if (!desc) {
    error = path + (wantedId.empty() ? ": no plug-in in it" : ": no plug-in with the id " + wantedId);
    unload();
    return false;
  }
  instance = factory->createPlugin(factory, &hostRecord, desc->id);
  if (!instance || !instance->init(instance)) {
    error = path + ": the plug-in " + desc->id + " could not be created";
    // The instance is destroyed and nulled before unload, which would otherwise deactivate an
    // instance that was never activated.
    if (instance) instance->destroy(instance);
    instance = nullptr;
    unload();
    return false;
  }
  paramsExt = static_cast<const clap::PluginParams*>(instance->getExtension(instance, clap::kExtParams));
  stateExt = static_cast<const clap::PluginState*>(instance->getExtension(instance, clap::kExtState));
  params.clear();
  hasProgram = false;
  const uint32_t paramCount = paramsExt ? paramsExt->count(instance) : 0;
  for (uint32_t i = 0; i < paramCount; ++i) {
    clap::ParamInfo info{};
    if (!paramsExt->getInfo(instance, i, &info)) continue;
    // The program parameter is taken out of params, so the tools' parameter indices skip it, and
    // programPosition keeps its place. For example, a plug-in list [Program, A, B] gives params
    // [A, B] and position 0.
    if (std::strcmp(info.name, "Program") == 0 && (info.flags & clap::kParamIsStepped)) {
      hasProgram = true;
      programPosition = static_cast<int32_t>(i);
      programInfo = info;
    } else {
      params.push_back(info);
    }
  }
  // Null when the catalogue knows no instrument with this id and count; the kit setup calls then
  // fall back to the base refusal.
  description = InstrumentCatalogue::byIdentity(desc->id, parameterCount());
  // The output ports as pairs, where every one is stereo.
  const auto* audioPorts =
      static_cast<const clap::PluginAudioPorts*>(instance->getExtension(instance, clap::kExtAudioPorts));
  const uint32_t portCount = audioPorts && audioPorts->count ? audioPorts->count(instance, false) : 0;
  for (uint32_t p = 0; p < portCount; ++p) {
    clap::AudioPortInfo info{};
    // If any port cannot be read or is not stereo, all names are dropped, and the plug-in counts
    // as one "Main" pair.
    if (!audioPorts->get(instance, p, false, &info) || info.channelCount != 2) {
      portNames.clear();
      break;
    }
    // strnlen bounds the name by the array, in case it fills the array with no terminator.
    portNames.emplace_back(info.name, strnlen(info.name, sizeof(info.name)));
  }
  if (portNames.empty()) portNames.push_back("Main");
  // At least 1, so renderIn always moves forward.
  maxBlock = std::max<int32_t>(1, maxBlockFrames);
  if (!instance->activate(instance, sampleRate, 1, static_cast<uint32_t>(maxBlock))) {
    error = path + ": the plug-in would not start at this rate and block length";
    instance->destroy(instance);
    instance = nullptr;
    unload();
    return false;
  }
  // If startProcessing refuses, processing stays false, and unload then skips stopProcessing.
  processing = instance->startProcessing(instance);
  return true;
}

std::string ClapInstrumentHost::name() const {
  return desc && desc->name ? desc->name : "";
}

std::string ClapInstrumentHost::identity() const {
  return desc && desc->id ? desc->id : "";
}

std::string ClapInstrumentHost::parameterName(int32_t index) const {
  return index >= 0 && index < parameterCount() ? params[static_cast<size_t>(index)].name : "";
}

std::string ClapInstrumentHost::parameterKey(int32_t index) const {
  return index >= 0 && index < parameterCount() ? std::to_string(params[static_cast<size_t>(index)].id) : "";
}

float ClapInstrumentHost::parameter(int32_t index) const {
  double value = 0.0;
  if (index < 0 || index >= parameterCount()) return 0.0f;
  // A value set since the last render is the one the plug-in will have
  // (the tools read it back before playing, as the demo's notes do).
  const clap::Id id = params[static_cast<size_t>(index)].id;
  // Searching from the newest change means the last value set wins.
  for (auto change = pending.rbegin(); change != pending.rend(); ++change)
    if (change->id == id) return static_cast<float>(change->value);
  // Reads as 0 when the plug-in has no params extension or will not answer.
  if (!paramsExt || !paramsExt->getValue(instance, params[static_cast<size_t>(index)].id, &value)) return 0.0f;
  return static_cast<float>(value);
}

void ClapInstrumentHost::setParameter(int32_t index, float value) {
  setParameterAt(index, value, 0);
}

// frame counts from the start of the next block; renderBlock moves a frame past that block's end
// onto its last frame.
void ClapInstrumentHost::setParameterAt(int32_t index, double value, uint32_t frame) {
  if (index < 0 || index >= parameterCount()) return;
  pending.push_back({params[static_cast<size_t>(index)].id, value, frame});
}

std::string ClapInstrumentHost::valueText(int32_t index, double value) const {
  char text[256] = {};
  if (index < 0 || index >= parameterCount() || !paramsExt ||
      !paramsExt->valueToText(instance, params[static_cast<size_t>(index)].id, value, text, sizeof(text)))
    return "";
  return text;
}

std::string ClapInstrumentHost::parameterText(int32_t index) const {
  double value = 0.0;
  if (index < 0 || index >= parameterCount() || !paramsExt ||
      !paramsExt->getValue(instance, params[static_cast<size_t>(index)].id, &value))
    return "";
  return valueText(index, value);
}

int32_t ClapInstrumentHost::parameterSteps(int32_t index) const {
  if (index < 0 || index >= parameterCount()) return 0;
  const clap::ParamInfo& info = params[static_cast<size_t>(index)];
  // The steps are max minus min: a stepped range of 0 to 3 gives 3.
  return (info.flags & clap::kParamIsStepped) ? static_cast<int32_t>(info.maxValue - info.minValue) : 0;
}

int32_t ClapInstrumentHost::programCount() const {
  // Programs count up from 0, so a maximum of 3 gives 4 programs.
  return hasProgram ? static_cast<int32_t>(programInfo.maxValue) + 1 : 1;
}

int32_t ClapInstrumentHost::program() const {
  double value = 0.0;
  if (!hasProgram || !paramsExt->getValue(instance, programInfo.id, &value)) return 0;
  return static_cast<int32_t>(value);
}

std::string ClapInstrumentHost::programName(int32_t program) const {
  char text[256] = {};
  if (!hasProgram || program < 0 || program >= programCount() || !paramsExt ||
      !paramsExt->valueToText(instance, programInfo.id, program, text, sizeof(text)))
    return {};
  return text;
}

bool ClapInstrumentHost::setProgram(int32_t program, std::string& error) {
  if (!hasProgram) return InstrumentHost::setProgram(program, error);
  if (program < 0 || program >= programCount()) {
    error = "no program " + std::to_string(program);
    return false;
  }
  // Through flush, as a host's program menu sets it between blocks.
  EventList list;
  // The program travels as a value event at time 0 through flush, outside process(). The plug-in's
  // output events are discarded.
  list.events.push_back(valueEvent(programInfo.id, program, 0));
  clap::OutputEvents out = {this, [](const clap::OutputEvents*, const clap::EventHeader*) { return true; }};
  paramsExt->flush(instance, &list.record, &out);
  // flush runs on the calling thread, which counts as main, so a requested callback can run at
  // once.
  if (callbackRequested) {
    callbackRequested = false;
    instance->onMainThread(instance);
  }
  return true;
}

bool ClapInstrumentHost::getState(std::vector<uint8_t>& state, std::string& error) {
  // Cleared first, because the output stream only appends.
  state.clear();
  ByteStreams streams{&state};
  const clap::OStream out = streams.out();
  if (!stateExt || !stateExt->save(instance, &out)) {
    error = stateExt ? "the plug-in would not save its state" : "the plug-in has no state";
    return false;
  }
  return true;
}

bool ClapInstrumentHost::setState(const std::vector<uint8_t>& state, std::string& error) {
  // The streams need a vector they can point at, so a copy is read and the caller's bytes stay
  // const.
  std::vector<uint8_t> copy = state;
  ByteStreams streams{&copy};
  const clap::IStream in = streams.in();
  if (!stateExt || !stateExt->load(instance, &in)) {
    error = stateExt ? "the plug-in refused the state" : "the plug-in has no state";
    return false;
  }
  return true;
}

void ClapInstrumentHost::render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) {
  float* const channels[2] = {left, right};
  renderIn(events, channels, 1, frames);
}

void ClapInstrumentHost::renderPairs(const std::vector<MidiMessage>& events, float* const* channels, int32_t frames) {
  renderIn(events, channels, outputPairs(), frames);
}

void ClapInstrumentHost::renderIn(const std::vector<MidiMessage>& events, float* const* channels, int32_t pairs,
                                  int32_t frames) {
  size_t next = 0;
  // The pointers are moved by done for each block. For example, 1000 frames with maxBlock 256
  // render as 256, 256, 256 and 232 frames at offsets 0, 256, 512 and 768. next carries over
  // between blocks, so each event is sent once.
  std::vector<float*> piece(channels, channels + 2 * pairs);
  for (int32_t done = 0; done < frames;) {
    const int32_t length = std::min(frames - done, maxBlock);
    for (int32_t c = 0; c < 2 * pairs; ++c) piece[static_cast<size_t>(c)] = channels[c] + done;
    renderBlock(events, next, done, piece.data(), pairs, length);
    done += length;
  }
}

std::string ClapInstrumentHost::outputPairName(int32_t pair) const {
  return pair >= 0 && pair < outputPairs() ? portNames[static_cast<size_t>(pair)] : std::string();
}

bool ClapInstrumentHost::kitSetup(KitSetup::Values& values, std::string& error) {
  if (!description) return InstrumentHost::kitSetup(values, error);
  std::vector<uint8_t> state;
  // The record is read from the state the plug-in saves now, not from a copy kept by the host.
  return getState(state, error) && KitStateBytes::read(*description, state, values, error);
}

bool ClapInstrumentHost::setKitSetup(const KitSetup::Values& values, std::string& error) {
  if (!description) return InstrumentHost::setKitSetup(values, error);
  std::vector<uint8_t> state;
  if (!getState(state, error) || !KitStateBytes::write(*description, state, values, error)) return false;
  // Values set since the last block are not in the state yet: they stay
  // queued and reach the plug-in with the next block, after the state.
  return setState(state, error);
}

void ClapInstrumentHost::renderBlock(const std::vector<MidiMessage>& events, size_t& next, int32_t offset,
                                     float* const* channels, int32_t pairs, int32_t frames) {
  EventList list;
  // Values first, then notes, each in frame order (a stable merge keeps a
  // value before a note at the same frame).
  std::stable_sort(pending.begin(), pending.end(),
                   [](const PendingValue& a, const PendingValue& b) { return a.frame < b.frame; });
  for (const PendingValue& p : pending)
    list.events.push_back(valueEvent(p.id, p.value, std::min<uint32_t>(p.frame, static_cast<uint32_t>(frames - 1))));
  pending.clear();
  // events must be sorted: the loop stops at the first one at or past the block's end. A negative
  // deltaFrames is sent at frame 0.
  for (; next < events.size() && events[next].deltaFrames < offset + frames; ++next) {
    const MidiMessage& m = events[next];
    const auto time = static_cast<uint32_t>(std::max<int32_t>(0, m.deltaFrames - offset));
    AnyEvent e{};
    const int status = m.status & 0xF0;
    // In the midi dialect, every message goes through as raw bytes. Otherwise only note on and
    // note off are turned into note events, and all others are dropped.
    if (dialect == Dialect::midi) {
      e.midi.header = header(sizeof(clap::MidiEvent), time, clap::kMidi);
      e.midi.portIndex = 0;
      e.midi.data[0] = m.status;
      e.midi.data[1] = m.data1;
      e.midi.data[2] = m.data2;
    } else if (status == 0x90 || status == 0x80) {
      // A note on with velocity 0 counts as a note off. Velocity is scaled to 0..1, so 100 becomes
      // about 0.787.
      const bool on = status == 0x90 && m.data2 > 0;
      e.note.header = header(sizeof(clap::NoteEvent), time, on ? clap::kNoteOn : clap::kNoteOff);
      e.note.noteId = -1;
      e.note.portIndex = 0;
      e.note.channel = static_cast<int16_t>(m.status & 0x0F);
      e.note.key = static_cast<int16_t>(m.data1 & 0x7F);
      e.note.velocity = m.data2 / 127.0;
    } else {
      continue;
    }
    list.events.push_back(e);
  }
  // The sort is stable and the values were pushed first, so at the same time a value still comes
  // before a note.
  std::stable_sort(list.events.begin(), list.events.end(),
                   [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });

  clap::OutputEvents out = {this, [](const clap::OutputEvents* o, const clap::EventHeader* event) {
                              // Only the header of each output event is kept.
                              static_cast<ClapInstrumentHost*>(o->ctx)->outEvents.push_back(*event);
                              return true;
                            }};
  // portChannels and ports are members, so the pointers the plug-in holds stay valid through
  // process(). Each port gets two 32-bit channels and no 64-bit ones.
  portChannels.assign(channels, channels + 2 * pairs);
  ports.assign(static_cast<size_t>(pairs), clap::AudioBuffer{});
  for (int32_t p = 0; p < pairs; ++p) ports[static_cast<size_t>(p)] = {portChannels.data() + 2 * p, nullptr, 2, 0, 0};
  clap::Process process{};
  // -1 tells the plug-in there is no steady sample clock.
  process.steadyTime = -1;
  process.framesCount = static_cast<uint32_t>(frames);
  process.audioOutputs = ports.data();
  process.audioOutputsCount = static_cast<uint32_t>(pairs);
  process.inEvents = &list.record;
  process.outEvents = &out;
  // inAudio is true only during this call, so callbacks from this thread in that time count as the
  // audio thread's.
  audioThread.store(std::this_thread::get_id());
  inAudio.store(true);
  const int32_t status = instance->process(instance, &process);
  inAudio.store(false);
  // On an error, the block is cleared to silence.
  if (status == clap::kProcessError)
    for (int32_t c = 0; c < 2 * pairs; ++c) std::fill(channels[c], channels[c] + frames, 0.0f);
  // The callback runs after process() returns, when this thread counts as the main thread again.
  if (callbackRequested) {
    callbackRequested = false;
    instance->onMainThread(instance);
  }
}
