/*
 * Hosts one VST3 instrument. load() opens the module, starts it, takes the first audio module
 * class from its factory, pairs its component with a controller, and prepares and starts
 * processing; unload() undoes each step in reverse. Parameter and program values set between
 * renders wait in pending fields and reach the processor as changes at sample 0 of the next
 * render's first block, while timed changes land in whichever block holds their frame. Rendering
 * splits the buffers into blocks of at most the set size and turns note-on and note-off messages
 * into VST3 events, state moves through in-memory streams, and the kit setup is edited inside the
 * component's state bytes.
 */
#include "Vst3Instrument.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "InstrumentCatalogue.h"
#include "KitStateBytes.h"

using namespace vst3;

namespace {

// Keeps the ASCII part of a UTF-16 string, turning other characters into '?', and stops at the
// first zero or after capacity characters.
std::string narrow(const char16* text, size_t capacity) {
  std::string out;
  for (size_t i = 0; i < capacity && text[i] != 0; ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return out;
}

// The four numbers of a class ID from its bytes in this platform's order.
std::string classIdFromBytes(const char* cid) {
  // On Windows the first eight bytes hold one 32-bit and two 16-bit little-endian fields, so bytes
  // 01 02 03 04 05 06 07 08 give 04030201 and 06050807; elsewhere each group of four is read most
  // significant byte first, giving 01020304 and 05060708.
  const auto* b = reinterpret_cast<const uint8_t*>(cid);
  uint32_t l[4] = {};
#if defined(_WIN32)
  l[0] = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  l[1] = static_cast<uint32_t>(b[4]) << 16 | static_cast<uint32_t>(b[5]) << 24 | b[6] | b[7] << 8;
  const int from = 2;
#else
  const int from = 0;
#endif
  for (int i = from; i < 4; ++i)
    l[i] = static_cast<uint32_t>(b[4 * i]) << 24 | b[4 * i + 1] << 16 | b[4 * i + 2] << 8 | b[4 * i + 3];
  char text[33];
  std::snprintf(text, sizeof(text), "%08X%08X%08X%08X", l[0], l[1], l[2], l[3]);
  return text;
}

// The module's binary: a shared object on Linux, a DLL on Windows (whose
// start and end calls are InitDll and ExitDll there).
#ifdef _WIN32
void* openModule(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) error = path + ": LoadLibrary failed, error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
void* moduleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void closeModule(void* module) {
  FreeLibrary(static_cast<HMODULE>(module));
}
bool startModule(void* module) {
  auto init = reinterpret_cast<bool (*)()>(moduleSymbol(module, "InitDll"));
  return !init || init();
}
void endModule(void* module) {
  if (auto exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ExitDll"))) exit();
}
#else
void* openModule(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails here, and RTLD_LOCAL keeps the
  // module's symbols from serving libraries loaded later.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) error = path + ": " + dlerror();
  return module;
}
void* moduleSymbol(void* module, const char* name) {
  return dlsym(module, name);
}
void closeModule(void* module) {
  dlclose(module);
}
bool startModule(void* module) {
  // A module without ModuleEntry counts as started; the entry receives the module's handle.
  auto entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(module, "ModuleEntry"));
  return !entry || entry(module);
}
void endModule(void* module) {
  if (auto exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ModuleExit"))) exit();
}
#endif

}  // namespace

Vst3Instrument::~Vst3Instrument() {
  unload();
}

const char* Vst3Instrument::architecture() {
#if defined(_WIN32) && defined(__x86_64__)
  return "x86_64-win";
#elif defined(_WIN32)
  return "x86-win";
#elif defined(__x86_64__)
  return "x86_64-linux";
#elif defined(__i386__)
  return "i386-linux";
#elif defined(__aarch64__)
  return "aarch64-linux";
#else
  return "unknown-linux";
#endif
}

bool Vst3Instrument::namesVst3(const std::string& path) {
  // The length check makes ".vst3" alone false.
  return path.size() > 5 && path.compare(path.size() - 5, 5, ".vst3") == 0;
}

std::string Vst3Instrument::binaryOf(const std::string& bundle) {
  std::filesystem::path folder(bundle);
  // A bundle path with a trailing separator has no file name, so its parent is used:
  // "/p/Synth.vst3/" becomes "/p/Synth.vst3", whose stem Synth gives
  // /p/Synth.vst3/Contents/x86_64-linux/Synth.so on a 64-bit Linux build.
  if (!folder.has_filename()) folder = folder.parent_path();
  const std::string name = folder.stem().string();
#ifdef _WIN32
  return (folder / "Contents" / architecture() / (name + ".vst3")).string();
#else
  return (folder / "Contents" / architecture() / (name + ".so")).string();
#endif
}

bool Vst3Instrument::load(const std::string& path, double sampleRate, int32_t maxBlockFrames, std::string& error) {
  // Unloading first lets one object load again. Every later failure calls unload() as well, so a
  // false return leaves nothing open.
  unload();
  std::error_code ec;
  const std::string binary = std::filesystem::is_directory(path, ec) ? binaryOf(path) : path;
  library = openModule(binary, error);
  if (!library) return false;
  using GetFactory = IPluginFactory* (*)();
  if (!startModule(library)) {
    error = binary + ": the module refused to start";
    unload();
    return false;
  }
  auto getFactory = reinterpret_cast<GetFactory>(moduleSymbol(library, "GetPluginFactory"));
  if (!getFactory || !(factory = getFactory())) {
    error = binary + ": no GetPluginFactory or no factory";
    unload();
    return false;
  }
  // The first audio module class.
  PClassInfo info{};
  bool found = false;
  // The loop stops at the first class whose category matches, so info still holds that class
  // afterwards.
  for (int32 i = 0; i < factory->countClasses() && !found; ++i)
    found = factory->getClassInfo(i, &info) == kResultOk && std::string(info.category) == kAudioModuleClass;
  if (!found) {
    error = binary + ": the factory holds no audio module class";
    unload();
    return false;
  }
  className = std::string(info.name, strnlen(info.name, sizeof(info.name)));
  classIdText = classIdFromBytes(info.cid);
  void* object = nullptr;
  if (factory->createInstance(info.cid, reinterpret_cast<const char*>(IComponent::iid.bytes), &object) != kResultOk ||
      !object) {
    error = binary + ": the factory made no component of " + className;
    unload();
    return false;
  }
  componentPart = static_cast<IComponent*>(object);
  componentPart->initialize(nullptr);
  componentPart->queryInterface(reinterpret_cast<const char*>(IAudioProcessor::iid.bytes), &object);
  processorPart = static_cast<IAudioProcessor*>(object);
  TUID controllerId{};
  // A controller made from its own class is initialized and later terminated by this host.
  // Otherwise the component itself must answer as the controller, and only the component is
  // terminated.
  if (componentPart->getControllerClassId(controllerId) == kResultOk &&
      factory->createInstance(controllerId, reinterpret_cast<const char*>(IEditController::iid.bytes), &object) ==
          kResultOk &&
      object) {
    controllerPart = static_cast<IEditController*>(object);
    controllerPart->initialize(nullptr);
    separateController = true;
  } else if (componentPart->queryInterface(reinterpret_cast<const char*>(IEditController::iid.bytes), &object) ==
             kResultOk) {
    controllerPart = static_cast<IEditController*>(object);
  }
  if (!processorPart || !controllerPart) {
    error = binary + ": " + className + " has no audio processor or no edit controller";
    unload();
    return false;
  }
  controllerPart->setComponentHandler(&componentHandler);
  // The controller's view of the component's starting state.
  if (separateController) {
    vst3host::MemoryStream state;
    // The stream is rewound after getState wrote to it, so the controller reads the state from its
    // first byte.
    if (componentPart->getState(&state) == kResultOk) {
      state.seek(0, IBStream::kIBSeekSet, nullptr);
      controllerPart->setComponentState(&state);
    }
  }

  for (int32 i = 0; i < controllerPart->getParameterCount(); ++i) {
    ParameterInfo p{};
    if (controllerPart->getParameterInfo(i, p) != kResultOk) continue;
    // The program-change parameter is kept apart, so indices count only the other parameters, and
    // programPosition records where it stood in the controller's list.
    if (p.flags & ParameterInfo::kIsProgramChange) {
      programInfo = p;
      hasProgramParameter = true;
      programPosition = i;
    } else {
      parameters.push_back(p);
    }
  }
  // Each pending slot starts unset. These vectors stay the same size as parameters, which the
  // index checks elsewhere rely on.
  pendingValues.assign(parameters.size(), 0.0f);
  pending.assign(parameters.size(), false);
  description = InstrumentCatalogue::byIdentity(classIdText, parameterCount());

  // The output buses as pairs, where every one is stereo.
  const int32 busCount = componentPart->getBusCount(kAudio, kOutput);
  for (int32 b = 0; b < busCount; ++b) {
    BusInfo bus{};
    // One bus that fails or is not stereo drops every name, so the instrument falls back to a
    // single pair called Main.
    if (componentPart->getBusInfo(kAudio, kOutput, b, bus) != kResultOk || bus.channelCount != 2) {
      busNames.clear();
      break;
    }
    busNames.push_back(narrow(bus.name, 128));
  }
  if (busNames.empty()) busNames.push_back("Main");

  SpeakerArrangement stereo = kStereo;
  // Only the first output bus is set up and switched on here, together with the first event input
  // for notes; further buses wait for activateOutputs().
  processorPart->setBusArrangements(nullptr, 0, &stereo, 1);
  componentPart->activateBus(kEvent, kInput, 0, 1);
  componentPart->activateBus(kAudio, kOutput, 0, 1);
  // A block size below 1 becomes 1, so renderIn always advances.
  maxBlock = std::max<int32_t>(maxBlockFrames, 1);
  ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
  if (processorPart->setupProcessing(setup) != kResultOk) {
    error = binary + ": " + className + " refused the processing setup";
    unload();
    return false;
  }
  componentPart->setActive(1);
  processorPart->setProcessing(1);
  processing = true;
  return true;
}

void Vst3Instrument::unload() {
  // Processing is stopped before the component is deactivated, the reverse of the order in load().
  if (processing) {
    processorPart->setProcessing(0);
    componentPart->setActive(0);
    processing = false;
  }
  if (controllerPart) {
    controllerPart->setComponentHandler(nullptr);
    // A controller that is the component itself is terminated once, through componentPart below.
    // Each of the three pointers is released once.
    if (separateController) controllerPart->terminate();
    controllerPart->release();
  }
  if (processorPart) processorPart->release();
  if (componentPart) {
    componentPart->terminate();
    componentPart->release();
  }
  controllerPart = nullptr;
  processorPart = nullptr;
  componentPart = nullptr;
  separateController = false;
  factory = nullptr;
  if (library) {
    endModule(library);
    closeModule(library);
    library = nullptr;
  }
  parameters.clear();
  pendingValues.clear();
  pending.clear();
  hasProgramParameter = false;
  pendingProgram = -1;
  timedChanges.clear();
  description = nullptr;
  busNames.clear();
  outputsActive = false;
}

std::string Vst3Instrument::parameterName(int32_t index) const {
  if (index < 0 || index >= parameterCount()) return {};
  return narrow(parameters[static_cast<size_t>(index)].title, 128);
}

std::string Vst3Instrument::parameterKey(int32_t index) const {
  if (index < 0 || index >= parameterCount()) return {};
  return std::to_string(parameters[static_cast<size_t>(index)].id);
}

float Vst3Instrument::parameter(int32_t index) const {
  if (index < 0 || index >= parameterCount()) return 0.0f;
  // A value set since the last render is reported as set, although the plug-in has not received it
  // yet.
  if (pending[static_cast<size_t>(index)]) return pendingValues[static_cast<size_t>(index)];
  return static_cast<float>(controllerPart->getParamNormalized(parameters[static_cast<size_t>(index)].id));
}

std::string Vst3Instrument::parameterText(int32_t index) const {
  if (index < 0 || index >= parameterCount()) return {};
  const ParamID id = parameters[static_cast<size_t>(index)].id;
  String128 text{};
  // The text follows the controller's value, not a pending one.
  if (controllerPart->getParamStringByValue(id, controllerPart->getParamNormalized(id), text) != kResultOk) return {};
  return narrow(text, 128);
}

int32_t Vst3Instrument::parameterSteps(int32_t index) const {
  return index >= 0 && index < parameterCount() ? parameters[static_cast<size_t>(index)].stepCount : 0;
}

void Vst3Instrument::setParameter(int32_t index, float value) {
  if (index < 0 || index >= parameterCount()) return;
  pendingValues[static_cast<size_t>(index)] = value;
  pending[static_cast<size_t>(index)] = true;
}

int32_t Vst3Instrument::programCount() const {
  // A program-change parameter with stepCount 7 gives 8 programs; without one, the instrument
  // counts a single program.
  return hasProgramParameter ? programInfo.stepCount + 1 : 1;
}

int32_t Vst3Instrument::program() const {
  if (!hasProgramParameter) return 0;
  if (pendingProgram >= 0) return pendingProgram;
  const double value = controllerPart->getParamNormalized(programInfo.id);
  // The normalized value is mapped back by rounding: 0.4286 with stepCount 7 gives 3.
  return static_cast<int32_t>(std::lround(value * programInfo.stepCount));
}

std::string Vst3Instrument::programName(int32_t program) const {
  if (!hasProgramParameter || program < 0 || program > programInfo.stepCount) return {};
  String128 text{};
  // A stepCount of 0 means one program, asked for at 0.0 rather than by dividing by zero.
  const double value = programInfo.stepCount > 0 ? static_cast<double>(program) / programInfo.stepCount : 0.0;
  if (controllerPart->getParamStringByValue(programInfo.id, value, text) != kResultOk) return {};
  return narrow(text, 128);
}

bool Vst3Instrument::setProgram(int32_t program, std::string& error) {
  if (!hasProgramParameter) {
    error = className + " has no programs";
    return false;
  }
  if (program < 0 || program > programInfo.stepCount) {
    error = "program " + std::to_string(program) + " is not one of " + className + "'s " +
            std::to_string(programCount()) + " programs";
    return false;
  }
  // As a host does: the controller takes the value at once (and with it
  // the program's values), the processor with the next block.
  const double value = programInfo.stepCount > 0 ? static_cast<double>(program) / programInfo.stepCount : 0.0;
  controllerPart->setParamNormalized(programInfo.id, value);
  pendingProgram = program;
  // Values set before the program change belong to the old program.
  std::fill(pending.begin(), pending.end(), false);
  return true;
}

bool Vst3Instrument::getState(std::vector<uint8_t>& state, std::string& error) {
  vst3host::MemoryStream stream;
  if (componentPart->getState(&stream) != kResultOk) {
    error = className + " gave no state";
    return false;
  }
  state = stream.data();
  return true;
}

bool Vst3Instrument::setState(const std::vector<uint8_t>& state, std::string& error) {
  vst3host::MemoryStream stream(state);
  if (componentPart->setState(&stream) != kResultOk) {
    error = className + " refused a state of " + std::to_string(state.size()) + " bytes";
    return false;
  }
  // A second stream is needed because the component's read moved the first one's position. The
  // controller's answer is not checked.
  vst3host::MemoryStream again(state);
  controllerPart->setComponentState(&again);
  // The loaded state replaces the values, so changes set before it are dropped.
  std::fill(pending.begin(), pending.end(), false);
  return true;
}

bool Vst3Instrument::getControllerState(std::vector<uint8_t>& state, std::string& error) {
  vst3host::MemoryStream stream;
  if (controllerPart->getState(&stream) != kResultOk) {
    error = className + "'s controller gave no state";
    return false;
  }
  state = stream.data();
  return true;
}

bool Vst3Instrument::setControllerState(const std::vector<uint8_t>& state, std::string& error) {
  vst3host::MemoryStream stream(state);
  if (controllerPart->setState(&stream) != kResultOk) {
    error = className + "'s controller refused a state of " + std::to_string(state.size()) + " bytes";
    return false;
  }
  return true;
}

void Vst3Instrument::runBlock(const std::vector<MidiMessage>& messages, size_t& next, int32_t offset,
                              float* const* channels, int32_t pairs, int32_t frames) {
  events.clear();
  // Messages are taken in order from next onward, so they must be sorted by frame. A message that
  // fell before this block's offset is placed at sample 0.
  for (; next < messages.size() && messages[next].deltaFrames < offset + frames; ++next) {
    const MidiMessage& m = messages[next];
    const int status = m.status & 0xF0;
    // Only note-on and note-off reach the plug-in; every other status is skipped.
    if (status != 0x90 && status != 0x80) continue;
    Event e{};
    e.sampleOffset = std::max<int32_t>(m.deltaFrames - offset, 0);
    // A note-on of velocity 0 is a note-off, as hosts turn MIDI into events.
    if (status == 0x90 && m.data2 != 0) {
      e.type = Event::kNoteOnEvent;
      e.noteOn.channel = static_cast<int16>(m.status & 0x0F);
      e.noteOn.pitch = static_cast<int16>(m.data1 & 0x7F);
      // Velocity is scaled to 0..1: 127 becomes 1.0, and 64 about 0.504.
      e.noteOn.velocity = static_cast<float>(m.data2 & 0x7F) / 127.0f;
      e.noteOn.noteId = -1;
    } else {
      e.type = Event::kNoteOffEvent;
      e.noteOff.channel = static_cast<int16>(m.status & 0x0F);
      e.noteOff.pitch = static_cast<int16>(m.data1 & 0x7F);
      e.noteOff.velocity = static_cast<float>(m.data2 & 0x7F) / 127.0f;
      e.noteOff.noteId = -1;
    }
    events.add(e);
  }
  changes.clear();
  // Pending program and parameter values are sent only with the first block, at sample 0, and are
  // cleared once queued; the program is queued first.
  if (offset == 0) {
    if (pendingProgram >= 0) {
      changes.add(programInfo.id, 0,
                  programInfo.stepCount > 0 ? static_cast<double>(pendingProgram) / programInfo.stepCount : 0.0);
      pendingProgram = -1;
    }
    for (size_t k = 0; k < parameters.size(); ++k)
      if (pending[k]) {
        changes.add(parameters[k].id, 0, pendingValues[k]);
        pending[k] = false;
      }
  }
  for (const TimedChange& c : timedChanges)
    if (c.frame >= offset && c.frame < offset + frames) changes.add(c.id, c.frame - offset, c.value);
  // Each pair becomes one stereo bus. Its channel pointers live in the member busChannels, so they
  // stay valid while process runs.
  buses.assign(static_cast<size_t>(pairs), AudioBusBuffers{});
  busChannels.assign(channels, channels + 2 * pairs);
  for (int32_t p = 0; p < pairs; ++p) {
    buses[static_cast<size_t>(p)].numChannels = 2;
    buses[static_cast<size_t>(p)].channelBuffers32 = busChannels.data() + 2 * p;
  }
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = frames;
  data.numOutputs = pairs;
  data.outputs = buses.data();
  data.inputParameterChanges = &changes;
  // The output changes are emptied before each block, so outputChanges() shows only the last block
  // processed.
  reported.clear();
  data.outputParameterChanges = &reported;
  data.inputEvents = &events;
  processorPart->process(data);
}

void Vst3Instrument::render(const std::vector<MidiMessage>& messages, float* left, float* right, int32_t frames) {
  float* const channels[2] = {left, right};
  // render() always fills one pair, the main bus.
  renderIn(messages, channels, 1, frames);
}

void Vst3Instrument::renderPairs(const std::vector<MidiMessage>& messages, float* const* channels, int32_t frames) {
  if (!processorPart) return;
  // The auxiliary buses are switched on at the first call only.
  if (!outputsActive) activateOutputs();
  renderIn(messages, channels, outputPairs(), frames);
}

void Vst3Instrument::renderIn(const std::vector<MidiMessage>& messages, float* const* channels, int32_t pairs,
                              int32_t frames) {
  if (!processorPart) return;
  size_t next = 0;
  std::vector<float*> piece(channels, channels + 2 * pairs);
  // Frames are cut into blocks of at most maxBlock: 1000 frames with maxBlock 256 run as 256, 256,
  // 256 and 232 at offsets 0, 256, 512 and 768. A render of 0 frames still runs one empty block,
  // so pending changes reach the processor, and then stops.
  for (int32_t done = 0; done < frames || (frames == 0 && done == 0);) {
    const int32_t length = std::min(frames - done, maxBlock);
    for (int32_t c = 0; c < 2 * pairs; ++c) piece[static_cast<size_t>(c)] = channels[c] + done;
    runBlock(messages, next, done, piece.data(), pairs, length);
    done += length;
    if (length == 0) break;
  }
  // Timed changes belong to one render; any whose frame fell outside it are dropped.
  timedChanges.clear();
}

void Vst3Instrument::activateOutputs() {
  // The flag is set first, so the check is not repeated, and with fewer than two pairs nothing
  // else changes.
  outputsActive = true;
  if (outputPairs() < 2) return;
  processorPart->setProcessing(0);
  componentPart->setActive(0);
  std::vector<SpeakerArrangement> stereo(static_cast<size_t>(outputPairs()), kStereo);
  processorPart->setBusArrangements(nullptr, 0, stereo.data(), outputPairs());
  // Bus 0 was switched on in load(), so only the others are switched on here.
  for (int32_t b = 1; b < outputPairs(); ++b) componentPart->activateBus(kAudio, kOutput, b, 1);
  componentPart->setActive(1);
  processorPart->setProcessing(1);
}

std::string Vst3Instrument::outputPairName(int32_t pair) const {
  return pair >= 0 && pair < outputPairs() ? busNames[static_cast<size_t>(pair)] : std::string();
}

bool Vst3Instrument::kitSetup(KitSetup::Values& values, std::string& error) {
  // Without a catalogue entry for this class ID, the base class's behaviour applies. With one, the
  // values are read out of the component's current state bytes.
  if (!description) return InstrumentHost::kitSetup(values, error);
  std::vector<uint8_t> state;
  return getState(state, error) && KitStateBytes::read(*description, state, values, error);
}

bool Vst3Instrument::setKitSetup(const KitSetup::Values& values, std::string& error) {
  if (!description) return InstrumentHost::setKitSetup(values, error);
  std::vector<uint8_t> state;
  // The current state is read, edited in place by KitStateBytes and loaded back. Any failure
  // returns false, with error set by the step that failed.
  if (!getState(state, error) || !KitStateBytes::write(*description, state, values, error)) return false;
  // Values set since the last block are not in the state yet: they still
  // reach the processor with the next block.
  const std::vector<bool> keep = pending;
  const std::vector<float> keptValues = pendingValues;
  if (!setState(state, error)) return false;
  pending = keep;
  pendingValues = keptValues;
  return true;
}

void Vst3Instrument::setParameterAt(int32_t index, float value, int32_t frame) {
  // An index out of range is ignored. The change waits for the next render and is dropped after
  // it.
  if (index < 0 || index >= parameterCount()) return;
  timedChanges.push_back({frame, parameters[static_cast<size_t>(index)].id, value});
}
