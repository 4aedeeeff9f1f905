/*
 * Adapts an Instrument to the CLAP plug-in record: the factory builds one ClapPlugin per host
 * request, and the constructor fills the record with lambdas that reach the instance again through
 * pluginData. init collects the host's extensions and makes the instrument, the editor channel and
 * the load handoff; activate then sets the real rate and reserves room for the host's largest
 * block. process splits each block at value events and renders the pieces through BlockRoom.
 * Values the audio thread changes reach the host through rescanPending and a main-thread callback,
 * and editor edits leave as output events from process or flush. State loads pass through the
 * handoff so that they land between two blocks.
 */
#include "ClapPlugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BlockRoom.h"
#include "ClapGui.h"
#include "KitState.h"
#include "ParameterValues.h"

namespace {

// The factory of a library: the record the host calls and the one edition
// it makes.
struct EditionFactory {
  // Must stay the first member: the host gets a pointer to this record, and editionOf casts that
  // pointer back to the whole EditionFactory.
  clap::PluginFactory record;
  const ClapEdition* edition;
};

// Finds the edition behind the pointer the host passes to every factory function; only valid for
// the record made by ClapPlugin::factory.
const ClapEdition& editionOf(const clap::PluginFactory* factory) {
  return *reinterpret_cast<const EditionFactory*>(factory)->edition;
}

// Views an event as its full type; every caller checks the header's type and size first, so the
// cast never reads past the event the host gave.
template <typename Event>
const Event& as(const clap::EventHeader& header) {
  return *reinterpret_cast<const Event*>(&header);
}

// Type numbers only mean the core events in the core space, so events of any other space are
// skipped.
bool isCore(const clap::EventHeader& header) {
  return header.spaceId == clap::kCoreEventSpace;
}

// Silence in every channel of every output port that has a buffer.
void silenceOutputs(const clap::Process& process) {
  // A host that gives no output array leaves nothing to silence.
  if (!process.audioOutputs) return;
  for (uint32_t p = 0; p < process.audioOutputsCount; ++p) {
    const clap::AudioBuffer& port = process.audioOutputs[p];
    for (uint32_t c = 0; c < port.channelCount; ++c) {
      // Each sample format is checked on its own, and so is each channel pointer, because a port
      // may carry only one of them.
      if (port.data32 && port.data32[c]) std::fill(port.data32[c], port.data32[c] + process.framesCount, 0.0f);
      if (port.data64 && port.data64[c]) std::fill(port.data64[c], port.data64[c] + process.framesCount, 0.0);
    }
  }
}

}  // namespace

const clap::PluginFactory* ClapPlugin::factory(const ClapEdition& edition) {
  // A function-local static is set up on the first call only, so every later call returns this
  // record with the first edition passed.
  static const EditionFactory factory = {
      {
          [](const clap::PluginFactory*) -> uint32_t { return 1; },
          [](const clap::PluginFactory* f, uint32_t index) -> const clap::PluginDescriptor* {
            // The library lists exactly one descriptor, at index 0; any other index answers null.
            return index == 0 ? &editionOf(f).descriptor : nullptr;
          },
          [](const clap::PluginFactory* f, const clap::Host* host, const char* id) -> const clap::Plugin* {
            const ClapEdition& edition = editionOf(f);
            // Refuses a missing host or id, an id that is not this edition's, and a host whose
            // CLAP version is not compatible.
            if (!host || !id || std::strcmp(id, edition.descriptor.id) != 0 || !clap::compatible(host->clapVersion))
              return nullptr;
            // With nothrow new a failed allocation gives null, and the host then receives null
            // instead of an exception.
            auto* plugin = new (std::nothrow) ClapPlugin(edition, host);
            return plugin ? plugin->record() : nullptr;
          },
      },
      &edition};
  // The host sees only the record, which is the first member of the static.
  return &factory.record;
}

ClapPlugin::ClapPlugin(const ClapEdition& edition, const clap::Host* host)
    : edition(edition), host(host), parameters(edition.description()) {
  plugin.desc = &edition.descriptor;
  plugin.pluginData = this;
  // Each callback recovers the instance through pluginData, which is set just above.
  plugin.init = [](const clap::Plugin* p) { return of(p).init(); };
  // Deletes the instance that the factory's new made.
  plugin.destroy = [](const clap::Plugin* p) { delete &of(p); };
  plugin.activate = [](const clap::Plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
    return of(p).activate(rate, minFrames, maxFrames);
  };
  // With active cleared, process silences its outputs and answers an error until the next
  // activate.
  plugin.deactivate = [](const clap::Plugin* p) { of(p).active = false; };
  plugin.startProcessing = [](const clap::Plugin* p) {
    // sendEdit reads this flag to decide whether it must ask the host for a flush.
    of(p).processing.store(true, std::memory_order_relaxed);
    return true;
  };
  plugin.stopProcessing = [](const clap::Plugin* p) { of(p).processing.store(false, std::memory_order_relaxed); };
  // Voices and the reverb's tail ring out: a drum hit is not held by a key.
  plugin.reset = [](const clap::Plugin*) {};
  // A null process pointer is answered as an error, without touching the instrument.
  plugin.process = [](const clap::Plugin* p, const clap::Process* process) -> int32_t {
    return process ? of(p).process(*process) : clap::kProcessError;
  };
  // The extension tables are statics shared by every instance; each of their callbacks finds its
  // instance through the plugin pointer.
  plugin.getExtension = [](const clap::Plugin*, const char* id) { return extension(id); };
  plugin.onMainThread = [](const clap::Plugin* p) { of(p).onMainThread(); };
}

// Members are destroyed in reverse order of declaration, so channel, which is declared after gui,
// would otherwise go before the editor; the explicit reset removes the editor first.
ClapPlugin::~ClapPlugin() {
  // The editor's window goes before the instrument it shows.
  gui.reset();
}

// The host's extensions are fetched once; a host without getExtension leaves every one of them
// null.
bool ClapPlugin::init() {
  if (host->getExtension) {
    hostParams = static_cast<const clap::HostParams*>(host->getExtension(host, clap::kExtParams));
    hostThreadCheck = static_cast<const clap::HostThreadCheck*>(host->getExtension(host, clap::kExtThreadCheck));
    hostTimer = static_cast<const clap::HostTimerSupport*>(host->getExtension(host, clap::kExtTimerSupport));
    hostFd = static_cast<const clap::HostPosixFdSupport*>(host->getExtension(host, clap::kExtPosixFdSupport));
  }
  // Room for every instrument parameter is reserved here, so the audio thread never has to
  // allocate it later.
  if (!channel.reserve(parameters.instrumentCount())) return false;
  // The rate passed here is replaced by the host's rate in activate, before any block is rendered.
  instrument.reset(edition.build.make(44100.0));
  if (!instrument || !instrument->reserveFrames(BlockRoom::kFallbackFrames)) return false;
  try {
    // make_unique may throw; the handoff is sized for the largest state and calls applyLoad with
    // this instance.
    handoff = std::make_unique<LoadHandoff>(KitState::size(*instrument), applyLoad, this);
  } catch (...) {
    return false;
  }
  return true;
}

// Fails, leaving active false, when init made no instrument or the instrument refuses the rate.
bool ClapPlugin::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
  if (!instrument || !instrument->setSampleRate(sampleRate)) return false;
  // The largest of the three counts is used, and at least 1, so a host that reports 0 and 0 still
  // gets room for framesFor(1).
  const int32_t frames = BlockRoom::framesFor(std::max({maxFrames, minFrames, 1u}));
  // Room only ever grows: after a 2048-frame activate, a later 512-frame one reuses the room
  // already reserved.
  if (instrument->reservedFrames() < frames && !instrument->reserveFrames(frames)) return false;
  active = true;
  return true;
}

const void* ClapPlugin::extension(const char* id) {
  // The main pair first (flagged main), then one per voice and the
  // return's; a port's id is its index.
  static const clap::PluginAudioPorts audioPorts = {
      [](const clap::Plugin* p, bool isInput) -> uint32_t {
        // There are no input ports; output ports are counted in stereo pairs, the main one
        // included.
        return isInput ? 0 : static_cast<uint32_t>(of(p).edition.description().outputPairs());
      },
      [](const clap::Plugin* p, uint32_t index, bool isInput, clap::AudioPortInfo* info) {
        const InstrumentDescription& description = of(p).edition.description();
        // Refuses inputs, indexes past the last pair and a null info.
        if (isInput || index >= static_cast<uint32_t>(description.outputPairs()) || !info) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = index;
        // Port 0 is the main pair; every other index takes the name the description gives that
        // pair.
        const std::string name = index == 0 ? "Output" : description.pairName(static_cast<int32_t>(index));
        // snprintf cuts a name that is too long to the host's fixed buffer and always ends it with
        // a terminator.
        std::snprintf(info->name, sizeof(info->name), "%s", name.c_str());
        info->flags = index == 0 ? static_cast<uint32_t>(clap::kAudioPortIsMain) : 0u;
        info->channelCount = 2;
        info->portType = clap::kPortStereo;
        // No output shares its buffer with an input, since there are no inputs.
        info->inPlacePair = clap::kInvalidId;
        return true;
      }};
  static const clap::PluginNotePorts notePorts = {
      [](const clap::Plugin*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
      [](const clap::Plugin*, uint32_t index, bool isInput, clap::NotePortInfo* info) {
        // The only note port is input 0.
        if (!isInput || index != 0 || !info) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = 0;
        info->supportedDialects = clap::kDialectClap | clap::kDialectMidi;
        info->preferredDialect = clap::kDialectClap;
        std::strcpy(info->name, "Notes");
        return true;
      }};
  static const clap::PluginParams params = {
      [](const clap::Plugin* p) { return of(p).parameters.count(); },
      [](const clap::Plugin* p, uint32_t index, clap::ParamInfo* info) {
        // A null info fails here before the parameter table is asked.
        return info && of(p).parameters.info(index, *info);
      },
      [](const clap::Plugin* p, clap::Id id, double* value) { return value && of(p).getValue(id, *value); },
      [](const clap::Plugin* p, clap::Id id, double value, char* buffer, uint32_t capacity) {
        // The id is resolved inside valueToText, which also handles the program parameter.
        return of(p).valueToText(id, value, buffer, capacity);
      },
      [](const clap::Plugin* p, clap::Id id, const char* text, double* value) {
        return value && of(p).textToValue(id, text, *value);
      },
      [](const clap::Plugin* p, const clap::InputEvents* in, const clap::OutputEvents* out) {
        // The host's values go in first, then the editor's queued edits go out, the same order
        // that process uses.
        of(p).flush(in);
        of(p).drainEdits(out);
      }};
  static const clap::PluginState state = {
      [](const clap::Plugin* p, const clap::OStream* stream) { return stream && of(p).saveState(*stream); },
      [](const clap::Plugin* p, const clap::IStream* stream) { return stream && of(p).loadState(*stream); }};
  static const clap::PluginGui gui = {
      [](const clap::Plugin*, const char* api, bool isFloating) { return ClapGui::apiSupported(api, isFloating); },
      [](const clap::Plugin*, const char** api, bool* isFloating) {
        // Both out-pointers must be present before either one is written.
        if (!api || !isFloating) return false;
        *api = ClapGui::api();
        *isFloating = false;
        return true;
      },
      [](const clap::Plugin* p, const char* api, bool isFloating) { return of(p).createGui(api, isFloating); },
      [](const clap::Plugin* p) { of(p).gui.reset(); },
      // Drawn in pixels, fixed: the host scales nothing of ours.
      [](const clap::Plugin*, double scale) { return scale == 1.0; },
      [](const clap::Plugin* p, uint32_t* width, uint32_t* height) {
        const ClapGui* g = of(p).gui.get();
        // Without an open editor there is no size to report.
        if (!g || !width || !height) return false;
        *width = g->width();
        *height = g->height();
        return true;
      },
      [](const clap::Plugin*) { return false; }, [](const clap::Plugin*, clap::GuiResizeHints*) { return false; },
      [](const clap::Plugin*, uint32_t*, uint32_t*) { return false; },
      [](const clap::Plugin* p, uint32_t width, uint32_t height) {
        const ClapGui* g = of(p).gui.get();
        // A set-size request succeeds only when it asks for the size the editor already has.
        return g && width == g->width() && height == g->height();
      },
      [](const clap::Plugin* p, const clap::Window* window) {
        // Embedding needs both an editor and a window.
        return of(p).gui && window && of(p).gui->setParent(*window);
      },
      // Embedded only: no window of our own to keep above another.
      [](const clap::Plugin*, const clap::Window*) { return false; }, [](const clap::Plugin*, const char*) {},
      [](const clap::Plugin* p) { return of(p).gui && of(p).gui->show(); },
      [](const clap::Plugin* p) { return of(p).gui && of(p).gui->hide(); }};
  // Timer ticks that arrive with no editor open are dropped.
  static const clap::PluginTimerSupport timer = {[](const clap::Plugin* p, clap::Id timerId) {
    if (of(p).gui) of(p).gui->onTimer(timerId);
  }};
  static const clap::PluginPosixFdSupport fd = {[](const clap::Plugin* p, int fd, uint32_t) {
    if (of(p).gui) of(p).gui->onFd(fd);
  }};
  // A null id matches no extension.
  if (!id) return nullptr;
  if (std::strcmp(id, clap::kExtGui) == 0) return &gui;
  if (std::strcmp(id, clap::kExtTimerSupport) == 0) return &timer;
  if (std::strcmp(id, clap::kExtPosixFdSupport) == 0) return &fd;
  if (std::strcmp(id, clap::kExtAudioPorts) == 0) return &audioPorts;
  if (std::strcmp(id, clap::kExtNotePorts) == 0) return &notePorts;
  if (std::strcmp(id, clap::kExtParams) == 0) return &params;
  if (std::strcmp(id, clap::kExtState) == 0) return &state;
  return nullptr;
}

// ---------------------------------------------------------------- audio

int32_t ClapPlugin::process(const clap::Process& process) {
  // Outputs are silenced even on error, so the host never plays what the buffers held before.
  if (!instrument || !active) {
    silenceOutputs(process);
    return clap::kProcessError;
  }
  // The guard stays held until process returns, so a state load cannot start in the middle of the
  // block.
  const LoadHandoff::Block guard(*handoff);
  if (!guard.mayRender()) {
    // A state is being loaded this very moment: silence, the instrument
    // untouched.
    silenceOutputs(process);
    // Continue rather than an error: the block is only skipped while the load finishes.
    return clap::kProcessContinue;
  }
  const uint32_t frames = process.framesCount;
  float* left = nullptr;
  float* right = nullptr;
  // Only 32-bit stereo main buffers are rendered into; a host that gives 64-bit data only leaves
  // left and right null.
  if (process.audioOutputsCount >= 1 && process.audioOutputs && process.audioOutputs[0].channelCount >= 2 &&
      process.audioOutputs[0].data32) {
    left = process.audioOutputs[0].data32[0];
    right = process.audioOutputs[0].data32[1];
  }
  // Buffers that cannot take a block get silence, not what they held, and
  // the block answers an error; its values and notes are still taken.
  const bool malformed = frames > 0 && (!left || !right);
  if (malformed) silenceOutputs(process);
  // The voices' and the return's ports the host gave buffers to.
  OutputPairs pairs;
  pairs.main[0] = left;
  pairs.main[1] = right;
  const auto voices = static_cast<uint32_t>(edition.description().voices);
  // Ports the host did not give and ports past the described pairs are never read.
  const uint32_t ports =
      std::min(process.audioOutputsCount, static_cast<uint32_t>(edition.description().outputPairs()));
  // Extra pairs start at port 1, after the main pair; an unusable port is skipped and its voice
  // stays on the main pair.
  for (uint32_t p = 1; !malformed && p < ports; ++p) {
    const clap::AudioBuffer& port = process.audioOutputs[p];
    if (port.channelCount < 2 || !port.data32 || !port.data32[0] || !port.data32[1]) continue;
    // Host port p is matched to its voice or return pair through the voice count.
    OutputPairs::Pair& pair = pairs.at(static_cast<int>(p), static_cast<int>(voices));
    pair[0] = port.data32[0];
    pair[1] = port.data32[1];
  }
  // The editor's edits go out before this block's host events are read.
  drainEdits(process.outEvents);
  uint32_t done = 0;
  const clap::InputEvents* in = process.inEvents;
  // A host that gives no input list, or a list without its functions, counts as zero events.
  const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const clap::EventHeader* event = in->get(in, i);
    if (!event || !isCore(*event)) continue;
    // An event timed past the block's end takes effect at the end: with 64 frames, time 100
    // becomes 64.
    const uint32_t at = std::min(event->time, frames);
    if (event->type == clap::kParamValue && event->size >= sizeof(clap::ParamValueEvent)) {
      // The block splits where a value changes inside it.
      if (at > done && left && right) {
        BlockRoom::render(*instrument, pairs.from(static_cast<int32_t>(done)), static_cast<int32_t>(at - done));
        done = at;
      }
      applyValue(as<clap::ParamValueEvent>(*event));
    } else {
      // A note's frame is counted from the start of the piece not yet rendered: at 30 with done 20
      // it plays at 10, and min keeps an earlier time from wrapping below zero.
      takeNote(*event, at - std::min(at, done));
    }
  }
  // Renders what is left after the last split, or the whole block when there were no value events.
  if (done < frames && left && right)
    BlockRoom::render(*instrument, pairs.from(static_cast<int32_t>(done)), static_cast<int32_t>(frames - done));
  // A mask of 0 tells the host that no output channel is constant.
  for (uint32_t p = 0; p < process.audioOutputsCount && process.audioOutputs; ++p)
    process.audioOutputs[p].constantMask = 0;
  return malformed ? clap::kProcessError : clap::kProcessContinue;
}

// Note-offs and other events are ignored, since a drum hit is not held.
void ClapPlugin::takeNote(const clap::EventHeader& event, uint32_t frame) {
  const auto at = static_cast<int32_t>(frame);
  if (event.type == clap::kNoteOn && event.size >= sizeof(clap::NoteEvent)) {
    const auto& note = as<clap::NoteEvent>(event);
    // CLAP velocity 0.5 becomes round(63.5), which is 64; NaN and values of 0 or below give 0, so
    // they start nothing.
    const int velocity = ParameterValues::midiVelocity(note.velocity);
    if (note.key < 0 || note.key > 127 || velocity == 0) return;
    instrument->playNote(note.channel, note.key, velocity, at);
  } else if (event.type == clap::kMidi && event.size >= sizeof(clap::MidiEvent)) {
    const auto& midi = as<clap::MidiEvent>(event);
    // The low seven bits give the velocity and the low nibble of the status byte gives the
    // channel; only status 0x90 with velocity above 0 starts a voice.
    const int velocity = midi.data[2] & 0x7F;
    if ((midi.data[0] & 0xF0) == 0x90 && velocity > 0)
      instrument->playNote(midi.data[0] & 0x0F, midi.data[1] & 0x7F, velocity, at);
  }
}

void ClapPlugin::applyValue(const clap::ParamValueEvent& event) {
  const int32_t index = parameters.indexOf(event.paramId);
  // A program change reloads every value, so the channel is told and the host's whole view is
  // rescanned later.
  if (index == ClapParameters::kProgram) {
    const int32_t program = parameters.programFromClap(event.value);
    // A program the mapping refuses, or the one already playing, changes nothing.
    if (program < 0 || program == instrument->getProgram()) return;
    instrument->setProgram(program);
    channel.reloaded();
    valuesChangedOnAudioThread();
    return;
  }
  float stored = 0.0f;
  // Unknown ids and values that fromClap refuses are dropped.
  if (index < 0 || !parameters.fromClap(index, event.value, stored)) return;
  // Bit for bit: -0 and 0 are different settings to store.
  if (std::bit_cast<uint32_t>(stored) != std::bit_cast<uint32_t>(instrument->getParameter(index)) &&
      instrument->setParameter(index, stored))
    hostChangedValue(index);
}

void ClapPlugin::hostChangedValue(int32_t index) {
  // The channel carries the change to the editor, which shows it at its next tick.
  channel.valueChanged(index);
  // An editor without the host's timer (Windows) shows it in the
  // main-thread callback.
  if (guiUntimed.load(std::memory_order_relaxed) && host->requestCallback) host->requestCallback(host);
}

// Only value events are applied; notes that arrive outside process are dropped.
void ClapPlugin::flush(const clap::InputEvents* in) {
  if (!instrument || !in || !in->size || !in->get) return;
  const uint32_t count = in->size(in);
  for (uint32_t i = 0; i < count; ++i) {
    const clap::EventHeader* event = in->get(in, i);
    if (event && isCore(*event) && event->type == clap::kParamValue && event->size >= sizeof(clap::ParamValueEvent))
      applyValue(as<clap::ParamValueEvent>(*event));
  }
}

// ---------------------------------------------------------------- values

bool ClapPlugin::getValue(clap::Id id, double& value) {
  // The program is reported as its number, and an unknown id or a missing instrument fails.
  const int32_t index = parameters.indexOf(id);
  if (!instrument || index == ClapParameters::kUnknown) return false;
  value = index == ClapParameters::kProgram ? instrument->getProgram() : clapValueOf(index);
  return true;
}

double ClapPlugin::clapValueOf(int32_t index) const {
  // choiceInUse is passed along so the conversion can take the parameter's current choice into
  // account.
  return parameters.toClap(index, instrument->getParameter(index), instrument->choiceInUse(index));
}

bool ClapPlugin::valueToText(clap::Id id, double value, char* buffer, uint32_t capacity) {
  const int32_t index = parameters.indexOf(id);
  // Every id other than the program goes to the parameter table, unknown ids included.
  if (index != ClapParameters::kProgram) return parameters.text(index, value, buffer, capacity);
  const int32_t program = parameters.programFromClap(value);
  if (!instrument || !buffer || capacity == 0 || program < 0) return false;
  // 25 bytes is the size that programName is declared to fill.
  char name[25] = {};
  instrument->programName(program, name);
  // The name is cut to the host's capacity and always ends with a terminator.
  std::snprintf(buffer, capacity, "%s", name);
  return true;
}

bool ClapPlugin::textToValue(clap::Id id, const char* text, double& value) {
  const int32_t index = parameters.indexOf(id);
  if (index != ClapParameters::kProgram) return parameters.parse(index, text, value);
  if (!instrument || !text) return false;
  // A program is found by its name; a name that matches none fails.
  const int program = ParameterValues::programNamed(*instrument, text);
  if (program < 0) return false;
  value = program;
  return true;
}

// ---------------------------------------------------------------- state

bool ClapPlugin::saveState(const clap::OStream& stream) {
  // A failed allocation, or an exception while saving, answers false and the stream gets nothing.
  if (!instrument || !stream.write) return false;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(KitState::size(*instrument)));
    KitState::save(*instrument, bytes.data());
  } catch (...) {
    return false;
  }
  // A stream may take fewer bytes than offered.
  for (size_t done = 0; done < bytes.size();) {
    const int64_t written = stream.write(&stream, bytes.data() + done, bytes.size() - done);
    // A write of 0 bytes or fewer ends the save as a failure, so the loop cannot spin forever.
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

bool ClapPlugin::loadState(const clap::IStream& stream) {
  if (!instrument || !stream.read) return false;
  // The chunks are small (1,440 bytes at most); anything much longer is not
  // one of ours.
  constexpr size_t kLimit = 1 << 16;
  std::vector<uint8_t> bytes;
  try {
    // Reads arrive in pieces of up to 4096 bytes, appended until the stream reports its end.
    uint8_t buffer[4096];
    for (;;) {
      const int64_t got = stream.read(&stream, buffer, sizeof(buffer));
      // A negative count is a read error; 0 marks the end of the stream.
      if (got < 0) return false;
      if (got == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
      // Exactly 65536 bytes are accepted; one more byte refuses the whole state before it is
      // applied.
      if (bytes.size() > kLimit) return false;
    }
  } catch (...) {
    return false;
  }
  // Made between two blocks while audio runs.
  if (!handoff->loadChunk(bytes.data(), static_cast<int32_t>(bytes.size()))) return false;
  if (gui) gui->reloaded();
  // After a load every value may differ, so the host reads all of them and their texts again.
  rescanValues();
  return true;
}

// The handoff calls this with the instance that init registered, at a moment when no block is
// rendering.
bool ClapPlugin::applyLoad(void* self, const LoadHandoff::Load& load) {
  auto& plugin = *static_cast<ClapPlugin*>(self);
  return KitState::load(*plugin.instrument, load.bytes, load.size);
}

// ---------------------------------------------------------------- host

void ClapPlugin::valuesChangedOnAudioThread() {
  // The flag is set before the request, so the callback that follows finds it.
  rescanPending.store(true, std::memory_order_relaxed);
  if (host->requestCallback) host->requestCallback(host);
}

void ClapPlugin::onMainThread() {
  // exchange clears the flag as it reads it, so several changes before one callback cost a single
  // rescan.
  if (rescanPending.exchange(false, std::memory_order_relaxed)) rescanValues();
  if (gui) gui->showHostChanges();
}

void ClapPlugin::sendEdit(const EditorChannel::Edit& edit) {
  // When the queue is full the edit is dropped, and a rescan brings the host up to date instead.
  if (!channel.pushEdit(edit)) {
    rescanValues();
    return;
  }
  // While the host is processing, the next process call drains the edits, so no flush is needed.
  if (!processing.load(std::memory_order_relaxed) && hostParams && hostParams->requestFlush)
    hostParams->requestFlush(host);
}

void ClapPlugin::drainEdits(const clap::OutputEvents* out) {
  if (!out || !out->tryPush) return;
  // Each edit the host refuses ends the drain, which leaves the rest queued.
  channel.drainEdits([out](const EditorChannel::Edit& edit) {
    // Parameter k of the instrument has id k (ClapParameters).
    const auto id = static_cast<clap::Id>(edit.index);
    if (edit.kind == EditorChannel::EditKind::kValue) {
      clap::ParamValueEvent event = {};
      // Size, time 0, core space, type and no flags: the edit takes effect at the start of the
      // block.
      event.header = {sizeof(event), 0, clap::kCoreEventSpace, clap::kParamValue, 0};
      event.paramId = id;
      // -1 in note, port, channel and key ties the value to no single note, port, channel or key.
      event.noteId = -1;
      event.portIndex = -1;
      event.channel = -1;
      event.key = -1;
      event.value = edit.value;
      return out->tryPush(out, &event.header);
    }
    // Any edit that is not a value is a gesture, and it is marked as begin or end.
    clap::ParamGestureEvent event = {};
    const uint16_t type =
        edit.kind == EditorChannel::EditKind::kBegin ? clap::kParamGestureBegin : clap::kParamGestureEnd;
    event.header = {sizeof(event), 0, clap::kCoreEventSpace, type, 0};
    event.paramId = id;
    return out->tryPush(out, &event.header);
  });
}

void ClapPlugin::rescanValues() {
  // Checked in checking builds, since rescan belongs on the host's main thread.
  expectMainThread("params.rescan");
  if (hostParams && hostParams->rescan) hostParams->rescan(host, clap::kRescanValues | clap::kRescanText);
}

bool ClapPlugin::createGui(const char* api, bool isFloating) {
  // One editor at a time per instance.
  if (gui || !instrument || !ClapGui::apiSupported(api, isFloating)) return false;
  gui = ClapGui::create(*this);
  return gui != nullptr;
}

// In builds without CLAP_THREAD_CHECKS this does nothing, and a host without thread-check is never
// asked.
void ClapPlugin::expectMainThread([[maybe_unused]] const char* call) const {
#if CLAP_THREAD_CHECKS
  // A call from the wrong thread is a fault of ours: stop where it happens.
  if (hostThreadCheck && hostThreadCheck->isMainThread && !hostThreadCheck->isMainThread(host)) {
    std::fprintf(stderr, "%s: %s called off the host's main thread\n", edition.descriptor.id, call);
    // The message names the plug-in id and the call before the program stops.
    std::abort();
  }
#endif
}
