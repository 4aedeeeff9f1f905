#include "Vst3Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "BlockRoom.h"
#include "KitState.h"
#include "ParameterValues.h"
#include "Vst3EditorView.h"

using namespace vst3;

namespace {

// Reads up to `capacity` bytes; the count read, or -1 when the stream fails.
int32_t readAll(IBStream* stream, uint8_t* to, int32_t capacity) {
  int32_t total = 0;
  while (total < capacity) {
    int32_t got = 0;
    if (stream->read(to + total, capacity - total, &got) != kResultOk && got <= 0) break;
    if (got <= 0) break;
    total += got;
  }
  return total;
}

bool writeAll(IBStream* stream, const void* from, int32_t size) {
  int32_t written = 0;
  const tresult result = stream->write(const_cast<void*>(from), size, &written);
  return result == kResultOk && written == size;
}

// A host's String128, read up to its terminator or its 128 units, whichever
// comes first.
std::string narrow(const TChar* text) {
  std::string out;
  for (int i = 0; text && i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return out;
}

// Silence in every channel of every output bus that has a buffer, of the
// sample size the host announced.
// The silence flags of a bus whose `channels` channels are all silent.
uint64 silentChannels(int32 channels) {
  return channels <= 0 ? 0 : channels >= 64 ? ~0ull : (1ull << channels) - 1;
}

void silenceOutputs(ProcessData& block, int32_t frames) {
  if (block.numOutputs <= 0 || !block.outputs || frames <= 0) return;
  for (int32 b = 0; b < block.numOutputs; ++b) {
    AudioBusBuffers& bus = block.outputs[b];
    for (int32 c = 0; c < bus.numChannels; ++c) {
      if (block.symbolicSampleSize == kSample64) {
        if (bus.channelBuffers64 && bus.channelBuffers64[c])
          std::fill(bus.channelBuffers64[c], bus.channelBuffers64[c] + frames, 0.0);
      } else if (bus.channelBuffers32 && bus.channelBuffers32[c]) {
        std::fill(bus.channelBuffers32[c], bus.channelBuffers32[c] + frames, 0.0f);
      }
    }
    bus.silenceFlags = silentChannels(bus.numChannels);
  }
}

}  // namespace

Vst3Plugin* Vst3Plugin::create(const InstrumentBuild& build) {
  try {
    auto* plugin = new (std::nothrow) Vst3Plugin(build);
    if (plugin && !plugin->instrument) {
      delete plugin;
      return nullptr;
    }
    return plugin;
  } catch (...) {
    return nullptr;
  }
}

Vst3Plugin::Vst3Plugin(const InstrumentBuild& build)
    : build(build),
      description(build.description),
      instrument(build.make(44100.0)),
      changes(new Change[kMaxChanges]),
      handoff(std::make_unique<LoadHandoff>(
          description.stateBytes + static_cast<int32_t>(KitSetup::recordBytes(description.voices)), applyLoad, this)) {
  // Room until the host tells its block length (setupProcessing).
  if (instrument) instrument->reserveFrames(BlockRoom::kFallbackFrames);
}

Vst3Plugin::~Vst3Plugin() = default;

tresult VST3_API Vst3Plugin::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  if (FUnknown::iid.matches(iid) || IComponent::iid.matches(iid) || IPluginBase::iid.matches(iid))
    found = static_cast<IComponent*>(this);
  else if (IAudioProcessor::iid.matches(iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (IEditController::iid.matches(iid))
    found = static_cast<IEditController*>(&controller);
  else if (IUnitInfo::iid.matches(iid))
    found = static_cast<IUnitInfo*>(&controller);
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 VST3_API Vst3Plugin::addRef() {
  return references.fetch_add(1) + 1;
}

uint32 VST3_API Vst3Plugin::release() {
  const uint32_t left = references.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// The host may initialize the component and the controller part: both are
// this object, so either call is the same.
tresult VST3_API Vst3Plugin::initialize(FUnknown* /*context*/) {
  return kResultOk;
}

tresult VST3_API Vst3Plugin::terminate() {
  IComponentHandler* old = handler.exchange(nullptr);
  if (old) old->release();
  return kResultOk;
}

tresult VST3_API Vst3Plugin::getControllerClassId(TUID /*classId*/) {
  // No separate controller class: the host finds the controller here.
  return kResultFalse;
}

tresult VST3_API Vst3Plugin::setIoMode(IoMode /*mode*/) {
  return kResultOk;
}

int32 VST3_API Vst3Plugin::getBusCount(MediaType type, BusDirection dir) {
  if (type == kEvent && dir == kInput) return 1;
  if (type == kAudio && dir == kOutput) return description.outputPairs();
  return 0;
}

tresult VST3_API Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
  bus.mediaType = type;
  bus.direction = dir;
  // The main pair first and on; a voice's or the return's pair is an
  // auxiliary bus the host turns on when it wants it.
  bus.busType = index == 0 ? kMain : kAux;
  bus.flags = index == 0 ? static_cast<uint32>(BusInfo::kDefaultActive) : 0u;
  if (type == kEvent) {
    bus.channelCount = 16;
    copyText16(bus.name, "MIDI In", 128);
  } else {
    bus.channelCount = 2;
    copyText16(bus.name, index == 0 ? "Stereo Out" : description.pairName(index).c_str(), 128);
  }
  return kResultOk;
}

tresult VST3_API Vst3Plugin::getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) {
  return kNotImplemented;
}

tresult VST3_API Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
  if (type == kAudio && index > 0) {
    const uint32_t bit = 1u << index;
    if (state)
      activeBuses.fetch_or(bit, std::memory_order_relaxed);
    else
      activeBuses.fetch_and(~bit, std::memory_order_relaxed);
  }
  return kResultOk;
}

tresult VST3_API Vst3Plugin::setActive(TBool /*state*/) {
  return kResultOk;
}

bool Vst3Plugin::loadChunk(IBStream* state) {
  if (!state) return false;
  const int32_t size = KitState::size(*instrument);
  // A chunk, or a chunk and the setup's record: one byte more is read to
  // tell a longer state (another plug-in's, or damaged) from ours.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
  if (!bytes) return false;
  const int32_t got = readAll(state, bytes.get(), size + 1);
  return got <= size && handoff->loadChunk(bytes.get(), got);
}

bool Vst3Plugin::applyLoad(void* self, const LoadHandoff::Load& load) {
  auto& plugin = *static_cast<Vst3Plugin*>(self);
  if (load.size > 0) return KitState::load(*plugin.instrument, load.bytes, load.size);
  if (load.program < 0 || load.program >= plugin.programCount()) return false;
  plugin.instrument->setProgram(load.program);
  return true;
}

void Vst3Plugin::chooseProgram(int32_t program) {
  if (program == instrument->getProgram()) return;
  if (!handoff->loadProgram(program)) return;
  programChanged();
  reloadViews();
}

tresult VST3_API Vst3Plugin::setState(IBStream* state) {
  if (!loadChunk(state)) return kResultFalse;
  reloadViews();
  return kResultOk;
}

tresult VST3_API Vst3Plugin::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  const int32_t size = KitState::size(*instrument);
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!bytes) return kOutOfMemory;
  KitState::save(*instrument, bytes.get());
  return writeAll(state, bytes.get(), size) ? kResultOk : kResultFalse;
}

tresult VST3_API Vst3Plugin::setBusArrangements(SpeakerArrangement* /*inputs*/, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts) {
  // Stereo on every output bus (a host may name the first ones only).
  if (numIns != 0 || numOuts < 1 || numOuts > description.outputPairs() || !outputs) return kResultFalse;
  for (int32 b = 0; b < numOuts; ++b)
    if (outputs[b] != kStereo) return kResultFalse;
  return kResultTrue;
}

tresult VST3_API Vst3Plugin::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (dir != kOutput || index < 0 || index >= description.outputPairs()) return kInvalidArgument;
  arr = kStereo;
  return kResultOk;
}

tresult VST3_API Vst3Plugin::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 VST3_API Vst3Plugin::getLatencySamples() {
  return 0;
}

tresult VST3_API Vst3Plugin::setupProcessing(ProcessSetup& setup) {
  if (setup.symbolicSampleSize != kSample32) return kResultFalse;
  if (!instrument->setSampleRate(setup.sampleRate)) return kResultFalse;
  const int32_t frames = BlockRoom::framesFor(setup.maxSamplesPerBlock);
  if (!instrument->reserveFrames(frames)) return kOutOfMemory;
  return kResultOk;
}

tresult VST3_API Vst3Plugin::setProcessing(TBool /*state*/) {
  return kResultOk;
}

uint32 VST3_API Vst3Plugin::getTailSamples() {
  // Voices and the reverb ring on after the last note: as long as they do.
  return 0xFFFFFFFFu;
}

int32_t Vst3Plugin::programFromValue(double value) const {
  return ParameterValues::stepOf(value, programCount() - 1);
}

double Vst3Plugin::programValue(int32_t program) const {
  return ParameterValues::stepValue(program, programCount() - 1);
}

void Vst3Plugin::programName(int32_t program, char name[25]) const {
  name[0] = '\0';
  instrument->programName(program, name);
}

double Vst3Plugin::normalizedOf(int32_t index, float stored) const {
  const int32_t steps = stepsOf(index);
  if (steps == 0) return stored;
  return ParameterValues::stepValue(ParameterValues::choiceOf(slotOf(index), stored, instrument->choiceInUse(index)),
                                    steps);
}

float Vst3Plugin::storedOf(int32_t index, double normalized) const {
  if (std::isnan(normalized)) return static_cast<float>(normalized);
  const int32_t steps = stepsOf(index);
  if (steps == 0) return static_cast<float>(ParameterValues::unit(normalized));
  return ParameterValues::choiceValue(slotOf(index), ParameterValues::stepOf(normalized, steps));
}

int32_t Vst3Plugin::gatherChanges(IParameterChanges* list, int32_t frames) {
  if (!list) return 0;
  int32_t count = 0;
  const int32 queues = list->getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    IParamValueQueue* queue = list->getParameterData(q);
    if (!queue) continue;
    const ParamID id = queue->getParameterId();
    const int32 points = queue->getPointCount();
    for (int32 p = 0; p < points && count < kMaxChanges; ++p) {
      int32 offset = 0;
      ParamValue value = 0.0;
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      offset = std::clamp<int32>(offset, 0, std::max(frames - 1, 0));
      changes[static_cast<size_t>(count)] = {offset, count, id, value};
      ++count;
    }
  }
  std::sort(changes.get(), changes.get() + count, [](const Change& a, const Change& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
  });
  return count;
}

void Vst3Plugin::applyChange(const Change& change) {
  if (change.id < static_cast<ParamID>(parameterCount())) {
    const auto index = static_cast<int32_t>(change.id);
    instrument->setParameter(index, storedOf(index, change.value));
  } else if (change.id == kProgramParameterId && hasPrograms() && !std::isnan(change.value)) {
    const int32_t program = programFromValue(change.value);
    if (program != instrument->getProgram()) {
      instrument->setProgram(program);
      programChanged();
    }
  }
}

void Vst3Plugin::reportValues(IParameterChanges* out) {
  // A program brings every value anew. Hosts that keep their own copy of
  // the values (Ardour 7) take output changes into it; without them such a
  // host would later hand the old program's values back as edits.
  if (!out || !valuesToReport.exchange(false, std::memory_order_relaxed)) return;
  bool taken = true;
  for (int32_t i = 0; i < parameterCount(); ++i) {
    int32 index = 0;
    IParamValueQueue* queue = out->addParameterData(static_cast<ParamID>(i), index);
    int32 point = 0;
    if (!queue || queue->addPoint(0, normalizedOf(i, instrument->getParameter(i)), point) != kResultOk) taken = false;
  }
  // A list that refused entries (full, or a host's bug): told again with
  // the next block.
  if (!taken) programChanged();
}

void Vst3Plugin::takeNotes(IEventList* events, int32_t from, int32_t to, int32_t frames) {
  if (!events) return;
  const int32 count = events->getEventCount();
  for (int32 i = 0; i < count; ++i) {
    Event event{};
    if (events->getEvent(i, event) != kResultOk || event.type != Event::kNoteOnEvent) continue;
    // An offset outside the block belongs to its first or last frame.
    const int32_t offset = std::clamp<int32_t>(event.sampleOffset, 0, frames - 1);
    if (offset < from || offset >= to) continue;
    const int velocity = ParameterValues::midiVelocity(event.noteOn.velocity);
    if (velocity == 0 || event.noteOn.pitch < 0 || event.noteOn.pitch > 127) continue;
    instrument->playNote(event.noteOn.channel, event.noteOn.pitch, velocity, offset - from);
  }
}

tresult VST3_API Vst3Plugin::process(ProcessData& block) {
  const int32_t frames = std::max(block.numSamples, 0);
  const LoadHandoff::Block guard(*handoff);
  if (!guard.mayRender()) {
    // A state is being loaded this very moment: silence, the instrument
    // untouched.
    silenceOutputs(block, frames);
    return kResultOk;
  }
  const int32_t count = gatherChanges(block.inputParameterChanges, frames);
  float* left = nullptr;
  float* right = nullptr;
  if (block.symbolicSampleSize == kSample32 && block.numOutputs > 0 && block.outputs &&
      block.outputs[0].numChannels >= 2 && block.outputs[0].channelBuffers32) {
    left = block.outputs[0].channelBuffers32[0];
    right = block.outputs[0].channelBuffers32[1];
  }
  if (frames == 0 || !left || !right) {
    // Nothing to render: the changes still take effect. Buffers that cannot
    // take a block get silence, not what they held.
    for (int32_t i = 0; i < count; ++i) applyChange(changes[static_cast<size_t>(i)]);
    reportValues(block.outputParameterChanges);
    if (frames == 0) return kResultOk;
    silenceOutputs(block, frames);
    return kResultFalse;
  }
  block.outputs[0].silenceFlags = 0;
  // The pairs of the auxiliary buses the host turned on; the others get
  // silence, and their voices play on the main pair.
  OutputPairs pairs;
  pairs.main[0] = left;
  pairs.main[1] = right;
  const uint32_t active = activeBuses.load(std::memory_order_relaxed);
  for (int32 b = 1; b < block.numOutputs && b < description.outputPairs(); ++b) {
    AudioBusBuffers& bus = block.outputs[b];
    const bool usable = (active >> b & 1) && bus.numChannels >= 2 && bus.channelBuffers32 && bus.channelBuffers32[0] &&
                        bus.channelBuffers32[1];
    if (!usable) {
      for (int32 c = 0; c < bus.numChannels && bus.channelBuffers32; ++c)
        if (bus.channelBuffers32[c]) std::fill_n(bus.channelBuffers32[c], frames, 0.0f);
      bus.silenceFlags = silentChannels(bus.numChannels);
      continue;
    }
    bus.silenceFlags = 0;
    OutputPairs::Pair& pair = pairs.at(b, description.voices);
    pair[0] = bus.channelBuffers32[0];
    pair[1] = bus.channelBuffers32[1];
  }
  int32_t next = 0;
  for (int32_t at = 0; at < frames;) {
    for (; next < count && changes[static_cast<size_t>(next)].frame <= at; ++next)
      applyChange(changes[static_cast<size_t>(next)]);
    const int32_t end = next < count ? changes[static_cast<size_t>(next)].frame : frames;
    takeNotes(block.inputEvents, at, end, frames);
    BlockRoom::render(*instrument, pairs.from(at), end - at);
    at = end;
  }
  reportValues(block.outputParameterChanges);
  return kResultOk;
}

// --- The controller part --------------------------------------------------

tresult VST3_API Vst3Plugin::Controller::setComponentState(IBStream* state) {
  if (!owner.loadChunk(state)) return kResultFalse;
  owner.reloadViews();
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::setState(IBStream* state) {
  if (!owner.hasPrograms()) return kResultOk;
  if (!state) return kInvalidArgument;
  uint8_t bytes[4] = {};
  if (readAll(state, bytes, 4) != 4) return kResultFalse;
  const auto program =
      static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  if (program < 0 || program >= owner.programCount()) return kResultFalse;
  owner.chooseProgram(program);
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::getState(IBStream* state) {
  if (!owner.hasPrograms()) return kResultOk;
  if (!state) return kInvalidArgument;
  const auto program = static_cast<uint32_t>(owner.instrument->getProgram());
  const uint8_t bytes[4] = {static_cast<uint8_t>(program), static_cast<uint8_t>(program >> 8),
                            static_cast<uint8_t>(program >> 16), static_cast<uint8_t>(program >> 24)};
  return writeAll(state, bytes, 4) ? kResultOk : kResultFalse;
}

int32 VST3_API Vst3Plugin::Controller::getParameterCount() {
  return owner.parameterCount() + (owner.hasPrograms() ? 1 : 0);
}

tresult VST3_API Vst3Plugin::Controller::getParameterInfo(int32 listIndex, ParameterInfo& info) {
  info = {};
  info.unitId = kRootUnitId;
  // The program parameter comes first, as in the CLAP edition: hosts that
  // restore values one by one in list order choose the program before they
  // set its values. The instrument's parameters follow, ids unchanged.
  const int32 index = listIndex - (owner.hasPrograms() ? 1 : 0);
  if (index >= 0 && index < owner.parameterCount()) {
    const std::string title = owner.description.parameterTitle(index);
    info.id = static_cast<ParamID>(index);
    copyText16(info.title, title.c_str(), 128);
    // "Voice 3 Cut" -> "V3 Cut" for hosts that show few characters.
    info.shortTitle[0] = u'V';
    copyText16(info.shortTitle + 1, title.c_str() + 6, 127);
    // Every parameter is automatable here, the filter choices included
    // (which the VST 2.4 build calls not automatable): VST3 hosts hide
    // parameters without the flag from their generic editors and number
    // the rest, which would leave the filters out of reach and shift every
    // index after them.
    info.flags = ParameterInfo::kCanAutomate;
    // A choice is a list: one step between neighbouring choices.
    info.stepCount = owner.stepsOf(index);
    if (info.stepCount > 0) info.flags |= ParameterInfo::kIsList;
    info.defaultNormalizedValue = owner.normalizedOf(index, owner.description.defaults[index]);
    return kResultOk;
  }
  if (listIndex == 0 && owner.hasPrograms()) {
    info.id = kProgramParameterId;
    copyText16(info.title, "Program", 128);
    copyText16(info.shortTitle, "Prg", 128);
    info.stepCount = owner.programCount() - 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
    return kResultOk;
  }
  return kInvalidArgument;
}

tresult VST3_API Vst3Plugin::Controller::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
  if (!string || std::isnan(value)) return kInvalidArgument;
  if (id == kProgramParameterId && owner.hasPrograms()) {
    char name[25];
    owner.programName(owner.programFromValue(value), name);
    copyText16(string, name, 128);
    return kResultOk;
  }
  if (id >= static_cast<ParamID>(owner.parameterCount())) return kInvalidArgument;
  const auto index = static_cast<int32_t>(id);
  // The text of the value this normalized value stores: the sound's choice,
  // or the number the editor's value box shows.
  char text[32];
  ParameterValues::text(owner.slotOf(index), owner.storedOf(index, value), owner.instrument->choiceInUse(index), text,
                        sizeof(text));
  copyText16(string, text, 128);
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& value) {
  const std::string text = narrow(string);
  if (id == kProgramParameterId && owner.hasPrograms()) {
    const int program = ParameterValues::programNamed(*owner.instrument, text.c_str());
    if (program < 0) return kResultFalse;
    value = owner.programValue(program);
    return kResultOk;
  }
  if (id >= static_cast<ParamID>(owner.parameterCount())) return kInvalidArgument;
  const auto index = static_cast<int32_t>(id);
  const ParameterSlot& slot = owner.slotOf(index);
  if (slot.choiceCount > 0) {
    const int choice = ParameterValues::choiceNamed(slot, text.c_str());
    if (choice < 0) return kResultFalse;
    value = owner.normalizedOf(index, slot.choices[choice].value);
    return kResultOk;
  }
  double parsed = 0.0;
  if (!ParameterValues::parseShown(text.c_str(), parsed)) return kResultFalse;
  value = parsed;
  return kResultOk;
}

// Plain values: the program's and a choice's number, a continuous value
// itself (0 to 1).
ParamValue VST3_API Vst3Plugin::Controller::normalizedParamToPlain(ParamID id, ParamValue value) {
  if (std::isnan(value)) return value;
  if (id == kProgramParameterId && owner.hasPrograms()) return owner.programFromValue(value);
  if (id < static_cast<ParamID>(owner.parameterCount())) {
    const int32_t steps = owner.stepsOf(static_cast<int32_t>(id));
    if (steps > 0) return ParameterValues::stepOf(value, steps);
  }
  return ParameterValues::unit(value);
}

ParamValue VST3_API Vst3Plugin::Controller::plainParamToNormalized(ParamID id, ParamValue plain) {
  if (std::isnan(plain)) return plain;
  int32_t steps = 0;
  if (id == kProgramParameterId && owner.hasPrograms())
    steps = owner.programCount() - 1;
  else if (id < static_cast<ParamID>(owner.parameterCount()))
    steps = owner.stepsOf(static_cast<int32_t>(id));
  if (steps == 0) return ParameterValues::unit(plain);
  return ParameterValues::unit(plain / steps);
}

ParamValue VST3_API Vst3Plugin::Controller::getParamNormalized(ParamID id) {
  if (id == kProgramParameterId && owner.hasPrograms()) return owner.programValue(owner.instrument->getProgram());
  if (id >= static_cast<ParamID>(owner.parameterCount())) return 0.0;
  const auto index = static_cast<int32_t>(id);
  return owner.normalizedOf(index, owner.instrument->getParameter(index));
}

tresult VST3_API Vst3Plugin::Controller::setParamNormalized(ParamID id, ParamValue value) {
  // The host's own value for a parameter, outside the audio path (as a
  // VST 2.4 host's setParameter): stored at once. A program change brings
  // every value anew; the host that asked for it reads them again. The host
  // is not called back from here: Ardour 7 holds a lock while it sets a
  // program and takes it again in restartComponent (which then never
  // returns), and it sets the last program again on copies of an instance
  // it has just restored, where edits reported back would overwrite the
  // restored values. The new values reach such a host as output changes of
  // the next processed block instead.
  if (std::isnan(value)) return kInvalidArgument;
  if (id == kProgramParameterId && owner.hasPrograms()) {
    owner.chooseProgram(owner.programFromValue(value));
    return kResultOk;
  }
  if (id >= static_cast<ParamID>(owner.parameterCount())) return kInvalidArgument;
  const auto index = static_cast<int32_t>(id);
  owner.instrument->setParameter(index, owner.storedOf(index, value));
  const float stored = owner.instrument->getParameter(index);
  // Shown by the next idle of each open view.
  for (Vst3EditorView* view : owner.views) view->hostChanged(index, stored);
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::setComponentHandler(IComponentHandler* handler) {
  if (handler) handler->addRef();
  IComponentHandler* old = owner.handler.exchange(handler);
  if (old) old->release();
  return kResultOk;
}

IPlugView* VST3_API Vst3Plugin::Controller::createView(FIDString name) {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  return Vst3EditorView::create(owner);
}

// --- The views ----------------------------------------------------------------

void Vst3Plugin::viewCreated(Vst3EditorView* view) {
  views.push_back(view);
}

void Vst3Plugin::viewGone(Vst3EditorView* view) {
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void Vst3Plugin::showEdit(int32_t index, float value) {
  for (Vst3EditorView* view : views) view->hostChanged(index, value);
}

void Vst3Plugin::reloadViews() {
  for (Vst3EditorView* view : views) view->hostReloaded();
}

int32 VST3_API Vst3Plugin::Controller::getUnitCount() {
  return 1;
}

tresult VST3_API Vst3Plugin::Controller::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex != 0) return kInvalidArgument;
  info = {};
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  copyText16(info.name, "Root", 128);
  info.programListId = owner.hasPrograms() ? kProgramListId : kNoProgramListId;
  return kResultOk;
}

int32 VST3_API Vst3Plugin::Controller::getProgramListCount() {
  return owner.hasPrograms() ? 1 : 0;
}

tresult VST3_API Vst3Plugin::Controller::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  if (listIndex != 0 || !owner.hasPrograms()) return kInvalidArgument;
  info = {};
  info.id = kProgramListId;
  copyText16(info.name, "Programs", 128);
  info.programCount = owner.programCount();
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  if (!name || listId != kProgramListId || !owner.hasPrograms() || programIndex < 0 ||
      programIndex >= owner.programCount())
    return kInvalidArgument;
  char text[25];
  owner.programName(programIndex, text);
  copyText16(name, text, 128);
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::getProgramInfo(ProgramListID, int32, CString, String128) {
  return kNotImplemented;
}

tresult VST3_API Vst3Plugin::Controller::hasProgramPitchNames(ProgramListID, int32) {
  return kResultFalse;
}

tresult VST3_API Vst3Plugin::Controller::getProgramPitchName(ProgramListID, int32, int16, String128) {
  return kNotImplemented;
}

UnitID VST3_API Vst3Plugin::Controller::getSelectedUnit() {
  return kRootUnitId;
}

tresult VST3_API Vst3Plugin::Controller::selectUnit(UnitID unitId) {
  return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult VST3_API Vst3Plugin::Controller::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId) {
  unitId = kRootUnitId;
  return kResultOk;
}

tresult VST3_API Vst3Plugin::Controller::setUnitProgramData(int32, int32, IBStream*) {
  return kNotImplemented;
}
