/*
 * Turns a saved chunk into presets by matching its byte size against each build's known sizes.
 * read first tries each state size with a kit-setup record appended. On a match it checks that
 * record, reads the leading chunk through itself and then applies the setup. Otherwise the size
 * alone picks a Trommex state, one Brakkum2 program or a Brakkum2 bank. A chunk of a plug-in other
 * than the expected one is refused, and so is any non-finite value. pluginData and setupValues
 * build their port lists from the chosen plug-in's description.
 */
#include "ChunkPresets.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Brakkum2Config.h"
#include "Brakkum2Description.h"
#include "Lv2SetupPorts.h"
#include "ProgramRecord.h"
#include "TrommexDescription.h"

namespace {

// Any value that is not a Trommex build resolves to Brakkum2.
const InstrumentDescription& descriptionOf(ChunkPresets::Plugin plugin) {
  switch (plugin) {
    case ChunkPresets::Plugin::trommex:
      return trommexDescription();
    case ChunkPresets::Plugin::trommexFixed:
      return trommexFixedDescription();
    default:
      return brakkum2Description();
  }
}

// The sizes of the chunks: each build's state, and one Brakkum2 program's
// values alone (a preset chunk).
size_t stateBytes(ChunkPresets::Plugin plugin) {
  return static_cast<size_t>(descriptionOf(plugin).stateBytes);
}
size_t brakkum2PresetBytes() {
  // A preset chunk is the program's float values alone, at four bytes each.
  return 4 * static_cast<size_t>(brakkum2Description().parameterCount());
}

std::vector<float> floatsAt(const uint8_t* bytes, size_t count) {
  std::vector<float> values(count);
  // The bytes are copied rather than cast, so they need no float alignment.
  std::memcpy(values.data(), bytes, count * sizeof(float));
  return values;
}

std::string describeSize(size_t size) {
  const std::string bytes = " (" + std::to_string(size) + " bytes";
  if (size == stateBytes(ChunkPresets::Plugin::trommex)) return "a Trommex chunk" + bytes + ", per-note build)";
  if (size == stateBytes(ChunkPresets::Plugin::trommexFixed))
    return "a TrommexFixed chunk" + bytes + ", fixed-note build)";
  if (size == stateBytes(ChunkPresets::Plugin::brakkum2)) return "a Brakkum2 bank chunk" + bytes + ")";
  // Any other size is taken to be the preset size; only sizes that read() accepted reach this
  // function.
  return "a Brakkum2 preset chunk" + bytes + ")";
}

}  // namespace

const char* ChunkPresets::pluginName(Plugin plugin) {
  switch (plugin) {
    case Plugin::trommex:
      return "trommex";
    case Plugin::trommexFixed:
      return "trommex-fixed";
    default:
      return "brakkum2";
  }
}

bool ChunkPresets::pluginFromName(const std::string& name, Plugin& plugin) {
  for (Plugin p : {Plugin::trommex, Plugin::trommexFixed, Plugin::brakkum2})
    if (name == pluginName(p)) {
      plugin = p;
      return true;
    }
  return false;
}

bool ChunkPresets::read(const std::vector<uint8_t>& chunk, const Plugin* expected, std::string& error) {
  // Earlier results are cleared first, so a failed read leaves no programs, bank flag or setup
  // from a previous read.
  programList.clear();
  bank = false;
  kit.reset();
  // A VST3 or CLAP state: the chunk, then the kit setup's record.
  for (Plugin plugin : {Plugin::trommex, Plugin::trommexFixed, Plugin::brakkum2}) {
    const InstrumentDescription& description = descriptionOf(plugin);
    const size_t bytes = stateBytes(plugin);
    // A state is exactly the bare chunk followed by the record for this build's voice count. Any
    // other length falls through to the bare-chunk sizes.
    if (chunk.size() != bytes + KitSetup::recordBytes(description.voices)) continue;
    auto setup =
        std::make_unique<KitSetup>(description.voices, description.voiceNotes, description.returnName != nullptr);
    KitSetup::Values values{};
    if (!setup->readRecord(chunk.data() + bytes, chunk.size() - bytes, values)) {
      error = std::to_string(chunk.size()) + " bytes: a " + description.name +
              " state whose kit setup after the chunk is damaged (the plug-in itself would refuse it)";
      return false;
    }
    // The leading bytes go through this same function. That inner call resets kit, so the setup
    // can only be stored after it returns.
    if (!read(std::vector<uint8_t>(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(bytes)), expected, error))
      return false;
    setup->apply(values);
    kit = std::move(setup);
    return true;
  }
  const size_t size = chunk.size();
  if (size == stateBytes(Plugin::trommex) || size == stateBytes(Plugin::trommexFixed)) {
    which = size == stateBytes(Plugin::trommex) ? Plugin::trommex : Plugin::trommexFixed;
    programList.push_back({"", floatsAt(chunk.data(), size / 4)});
  } else if (size == brakkum2PresetBytes()) {
    which = Plugin::brakkum2;
    programList.push_back({"", floatsAt(chunk.data(), brakkum2::kNumParams)});
  } else if (size == stateBytes(Plugin::brakkum2)) {
    which = Plugin::brakkum2;
    bank = true;
    for (size_t p = 0; p < brakkum2::kNumPrograms; ++p) {
      // A bank is kNumPrograms ProgramRecords placed back to back. Each record starts with its
      // name, and its values sit at offsetof(ProgramRecord, values).
      const uint8_t* record = chunk.data() + sizeof(ProgramRecord) * p;
      programList.push_back({programNameText(reinterpret_cast<const char*>(record)),
                             floatsAt(record + offsetof(ProgramRecord, values), brakkum2::kNumParams)});
    }
  } else {
    error = std::to_string(size) + " bytes is no chunk of these plug-ins: Trommex saves " +
            std::to_string(stateBytes(Plugin::trommex)) + " bytes (per-note build) or " +
            std::to_string(stateBytes(Plugin::trommexFixed)) + " (fixed-note build), Brakkum2 a " +
            std::to_string(stateBytes(Plugin::brakkum2)) + "-byte bank or a " + std::to_string(brakkum2PresetBytes()) +
            "-byte preset";
    return false;
  }
  // This check runs only once the size has set which. A caller with no expectation accepts any of
  // the three plug-ins.
  if (expected && *expected != which) {
    error = "this is " + describeSize(chunk.size()) + ", not a chunk of " + pluginName(*expected);
    return false;
  }
  // The plug-ins refuse a chunk holding NaN or infinity: it is damaged.
  const Lv2PluginData data = pluginData();
  for (const Program& program : programList)
    for (size_t k = 0; k < program.values.size(); ++k)
      if (!std::isfinite(program.values[k])) {
        // Value k of a program belongs to port k, because the parameter ports come first in
        // pluginData's list.
        error = "value " + std::to_string(k) + " (" + data.controls[k].symbol + ")" +
                (program.label.empty() ? std::string() : " of \"" + program.label + "\"") +
                " is not a number: the chunk is damaged, and the plug-in itself would refuse it";
        programList.clear();
        return false;
      }
  return true;
}

Lv2PluginData ChunkPresets::pluginData() const {
  const InstrumentDescription& description = descriptionOf(which);
  Lv2PluginData data;
  data.uri = description.uri;
  data.name = description.name;
  data.controls = voiceControls(description);
  // The setup ports follow the parameters only when the chunk was a VST3 or CLAP state.
  if (kit) {
    const std::vector<Lv2ControlPort> setup = setupControls(description, false);
    data.controls.insert(data.controls.end(), setup.begin(), setup.end());
  }
  return data;
}

std::vector<float> ChunkPresets::setupValues() const {
  std::vector<float> values;
  if (!kit) return values;
  // This passes the same false as pluginData's setupControls call.
  const Lv2SetupPorts ports(*kit, false);
  for (int k = 0; k < ports.count(); ++k) values.push_back(Lv2SetupPorts::valueOf(*kit, ports.at(k)));
  return values;
}

std::vector<std::string> ChunkPresets::valuesOutsideTheRange() const {
  std::vector<std::string> outside;
  const Lv2PluginData data = pluginData();
  for (const Program& program : programList)
    for (size_t k = 0; k < program.values.size(); ++k)
      if (program.values[k] < 0.0f || program.values[k] > 1.0f)
        outside.push_back(data.controls[k].symbol + " = " + std::to_string(program.values[k]) +
                          (program.label.empty() ? std::string() : " in \"" + program.label + "\""));
  return outside;
}
