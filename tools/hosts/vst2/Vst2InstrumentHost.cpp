/*
 * Puts a VST 2.4 plug-in, opened through `host`, behind the InstrumentHost interface. load()
 * refuses a second load, a block length below one, or a plug-in without audio outputs, then starts
 * the plug-in and stores its name and parameter names. Parameters are reached by number and keyed
 * by their decimal index. render() splits a request into pieces of at most blockFrames, each with
 * its own MIDI events. Chunk state is used only when the plug-in flags program chunks, and state
 * files go through PluginStateFile.
 */
#include "Vst2InstrumentHost.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "PluginStateFile.h"

// Does nothing when nothing is open; otherwise turns the plug-in off before closing it.
Vst2InstrumentHost::~Vst2InstrumentHost() {
  if (!host.isOpen()) return;
  host.mainsChanged(false);
  host.close();
}

bool Vst2InstrumentHost::load(const std::string& path, double sampleRate, int32_t maxBlockFrames, std::string& error) {
  if (host.isOpen()) {
    error = path + ": this host holds " + source + " already";
    return false;
  }
  if (maxBlockFrames < 1) {
    error = path + ": a block length of " + std::to_string(maxBlockFrames) + " frames";
    return false;
  }
  if (host.load(path) != LoadStatus::loaded) {
    error = host.error();
    return false;
  }
  const AEffect& effect = *host.effect();
  if (effect.numOutputs < 1) {
    error = path + ": the plug-in has no audio outputs";
    // The library is unloaded before failing, and source and blockFrames are left as they were.
    host.unload();
    return false;
  }
  source = path;
  blockFrames = maxBlockFrames;
  host.start(static_cast<float>(sampleRate), maxBlockFrames);
  // Falls back in order to the effect name, the product string, and then the file's stem:
  // "/plugins/Kit.dll" gives "Kit".
  effectName = host.effectName();
  if (effectName.empty()) effectName = host.productString();
  if (effectName.empty()) effectName = std::filesystem::path(path).stem().string();
  names.clear();
  // Names are read once, at load; later calls return these copies.
  for (int32_t k = 0; k < effect.numParams; ++k) names.push_back(host.parameterName(k));
  return true;
}

std::string Vst2InstrumentHost::identity() const {
  if (!host.isOpen()) return {};
  char id[16];
  // The unique ID as eight hex digits: 0x1234 gives "0x00001234". The 16 bytes hold those 10
  // characters and the terminator.
  std::snprintf(id, sizeof(id), "0x%08X", static_cast<uint32_t>(host.effect()->uniqueID));
  return id;
}

std::string Vst2InstrumentHost::parameterName(int32_t index) const {
  return index >= 0 && index < parameterCount() ? names[static_cast<size_t>(index)] : std::string();
}

std::string Vst2InstrumentHost::parameterKey(int32_t index) const {
  // The key is simply the decimal index: "3" for parameter 3.
  return index >= 0 && index < parameterCount() ? std::to_string(index) : std::string();
}

float Vst2InstrumentHost::parameter(int32_t index) const {
  return index >= 0 && index < parameterCount() ? host.getParameter(index) : 0.0f;
}

void Vst2InstrumentHost::setParameter(int32_t index, float value) {
  if (index >= 0 && index < parameterCount()) host.setParameter(index, value);
}

std::string Vst2InstrumentHost::parameterText(int32_t index) const {
  return index >= 0 && index < parameterCount() ? host.parameterDisplay(index) : "";
}

int32_t Vst2InstrumentHost::programCount() const {
  // Never below 1, even for a plug-in that reports no programs or when nothing is loaded.
  return host.isOpen() ? std::max<int32_t>(1, host.effect()->numPrograms) : 1;
}

int32_t Vst2InstrumentHost::program() const {
  return host.isOpen() ? static_cast<int32_t>(host.program()) : 0;
}

std::string Vst2InstrumentHost::programName(int32_t program) const {
  if (!host.isOpen() || program < 0 || program >= host.effect()->numPrograms) return {};
  bool answered = false;
  std::string name = host.programNameIndexed(program, &answered);
  // A name the plug-in did not answer with is returned as an empty string.
  return answered ? name : std::string();
}

bool Vst2InstrumentHost::setProgram(int32_t program, std::string& error) {
  if (!host.isOpen()) {
    error = "no VST 2.4 plug-in is loaded";
    return false;
  }
  const VstInt32 count = host.effect()->numPrograms;
  if (program < 0 || program >= count) {
    error = source + ": program " + std::to_string(program) + " does not exist (the plug-in has " +
            std::to_string(count) + ")";
    return false;
  }
  host.setProgram(program);
  return true;
}

bool Vst2InstrumentHost::getState(std::vector<uint8_t>& state, std::string& error) {
  if (!host.isOpen()) {
    error = "no VST 2.4 plug-in is loaded";
    return false;
  }
  if (!(host.effect()->flags & effFlagsProgramChunks)) {
    error = source + ": the plug-in keeps no chunk (its state is its parameter values)";
    return false;
  }
  // Comparing the ignored-answer count before and after tells a chunk that was discarded from one
  // that was never handed out.
  const size_t ignoredBefore = host.ignoredAnswerCount();
  state = host.getChunk(false);
  if (state.empty()) {
    error = source + (host.ignoredAnswerCount() > ignoredBefore ? ": the plug-in's chunk was unusable and ignored"
                                                                : ": the plug-in handed out no chunk");
    return false;
  }
  return true;
}

bool Vst2InstrumentHost::setState(const std::vector<uint8_t>& state, std::string& error) {
  if (!host.isOpen()) {
    error = "no VST 2.4 plug-in is loaded";
    return false;
  }
  if (!(host.effect()->flags & effFlagsProgramChunks)) {
    error = source + ": the plug-in takes no chunk (its state is its parameter values)";
    return false;
  }
  if (state.empty()) {
    error = source + ": an empty state";
    return false;
  }
  // A result of 0 counts as the plug-in refusing the chunk.
  if (host.setChunk(state, false) == 0) {
    error = source + ": the plug-in refused the state (" + std::to_string(state.size()) +
            " bytes: another plug-in's, or damaged)";
    return false;
  }
  return true;
}

void Vst2InstrumentHost::render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) {
  if (!host.isOpen() || frames <= 0) return;
  size_t next = 0;
  // Example: 1000 frames with blockFrames 256 give pieces at offsets 0, 256, 512 and 768, of 256,
  // 256, 256 and 232 frames.
  for (int32_t offset = 0; offset < frames; offset += blockFrames) {
    const int32_t piece = std::min(blockFrames, frames - offset);
    const bool last = offset + piece >= frames;
    // Each piece takes its own events at their frames inside it; events
    // before the block start it, those past its end close it.
    pieceEvents.clear();
    // Takes events in the given order, so they are expected sorted by frame. The last piece takes
    // every event that remains.
    for (; next < events.size() && (last || events[next].deltaFrames < offset + piece); ++next) {
      MidiMessage message = events[next];
      // Example: an event at frame 300 in the piece at 256 gets frame 44. Negative frames go to 0,
      // and frames past the end go to the last frame.
      message.deltaFrames = std::clamp(message.deltaFrames - offset, 0, piece - 1);
      pieceEvents.push_back(message);
    }
    if (!pieceEvents.empty()) host.sendMidi(pieceEvents);
    host.renderStereo(left + offset, right + offset, piece);
  }
}

bool Vst2InstrumentHost::loadStateFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepProgram,
                                       std::string& error) {
  // source goes with the path so that PluginStateFile can name the plug-in.
  return PluginStateFile(path, source).load(host, bytes, keepProgram, error);
}

bool Vst2InstrumentHost::saveStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  return PluginStateFile(path, source).save(host, PluginStateFile::formFor(path), bytes, error);
}

std::string Vst2InstrumentHost::vendor() const {
  return host.isOpen() ? host.vendorString() : std::string();
}

std::string Vst2InstrumentHost::buildName() const {
  // The stem of the loaded path; empty when nothing is loaded.
  return std::filesystem::path(source).stem().string();
}

std::string Vst2InstrumentHost::currentProgramName() const {
  return host.isOpen() ? host.programName() : std::string();
}
