/*
 * Puts an Lv2Instrument, loaded by plug-in URI or bundle folder, behind the InstrumentHost
 * interface. load() refuses a second load or a block length below one, loads the instrument, then
 * takes port names from a separate lilv reading, falling back to the port symbols, and finds a
 * catalogue description among the bundle's plug-ins. For a catalogued instrument parameterCount()
 * is the description's count, so the kit setup ports after those parameters are reached only by
 * port symbol, through kitSetup() and setKitSetup(). State calls always fail with the reason, and
 * rendering goes straight to the instrument.
 */
#include "Lv2InstrumentHost.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "InstrumentCatalogue.h"
#include "KitStateBytes.h"

namespace {

// The kit setup's port symbols, as the LV2 edition publishes them.
std::string voicePort(int voice, const char* what) {
  // Appended piece by piece: GCC 12 warns falsely of overlap in "v" + text.
  std::string symbol = "v";
  // The voice is counted from zero, the symbol from one: voicePort(0, "choke") gives "v1_choke".
  symbol += std::to_string(voice + 1);
  symbol += '_';
  symbol += what;
  return symbol;
}
constexpr const char* kChannelPort = "midi_channel";
constexpr const char* kReturnOutputPort = "return_output";

// The names of the control input ports of plug-in `uri`, in port order, as
// lilv reads them from the same bundle (or LV2_PATH): the tools' lilv host
// keeps only the symbols.
std::vector<std::string> controlNames(const std::string& uri, const std::string& pluginOrBundle) {
  // Stays empty when the plug-in is not found; load() then sees a count that differs from
  // controlCount() and uses the symbols.
  std::vector<std::string> found;
  LilvWorld* world = lilv_world_new();
  std::error_code ignored;
  // The error_code form never throws: a path that cannot be examined counts as no folder and goes
  // to the search path.
  if (std::filesystem::is_directory(pluginOrBundle, ignored)) {
    std::string path = std::filesystem::absolute(pluginOrBundle).lexically_normal().string();
    // lilv takes a bundle URI that ends in a slash, so one is added when the normalized path lacks
    // it.
    if (path.back() != '/') path += '/';
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, path.c_str());
    // Only this bundle is loaded, not the whole search path, so a folder given explicitly is the
    // one that is read.
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
  } else {
    // The same search path as the tools' lilv host, so a URI finds the same plug-in there.
    Lv2Instrument::setSearchPath(world);
    lilv_world_load_all(world);
  }
  LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
  LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
  LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
  if (const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode)) {
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      // Only ports that are both control and input are kept, so entry k is meant to match control
      // k. load() checks only that the counts agree.
      if (!lilv_port_is_a(plugin, port, control) || !lilv_port_is_a(plugin, port, input)) continue;
      LilvNode* name = lilv_port_get_name(plugin, port);
      // A port without a name still takes a place, as an empty string, so the positions stay
      // aligned.
      found.emplace_back(name ? lilv_node_as_string(name) : "");
      lilv_node_free(name);
    }
  }
  lilv_node_free(input);
  lilv_node_free(control);
  lilv_node_free(uriNode);
  lilv_world_free(world);
  return found;
}

}  // namespace

bool Lv2InstrumentHost::load(const std::string& pluginOrBundle, double sampleRate, int32_t maxBlockFrames,
                             std::string& error) {
  // A host holds one instrument; source names the one already loaded.
  if (instrument.isLoaded()) {
    error = pluginOrBundle + ": this host holds " + source + " already";
    return false;
  }
  if (maxBlockFrames < 1) {
    error = pluginOrBundle + ": a block length of " + std::to_string(maxBlockFrames) + " frames";
    return false;
  }
  if (!instrument.load(pluginOrBundle, sampleRate, maxBlockFrames, error)) return false;
  source = pluginOrBundle;
  // Read after instrument.load(), which is what supplies the URI.
  names = controlNames(instrument.uri(), pluginOrBundle);
  // Symbols stand in should the second reading disagree.
  if (static_cast<int32_t>(names.size()) != instrument.controlCount()) {
    names.clear();
    for (int32_t k = 0; k < instrument.controlCount(); ++k) names.push_back(instrument.controlSymbol(k));
  }
  // One of our instruments: its own URI, or (a Multi plug-in) the URI of
  // the instrument's stereo plug-in in the same bundle.
  description = nullptr;
  // Example: loading the Multi plug-in B of a bundle whose stereo plug-in A is catalogued gives
  // A's description. If the loaded URI is itself catalogued, it wins over any earlier match. A
  // description with more parameters than the plug-in has controls is skipped.
  for (const std::string& uri : instrument.bundlePlugins()) {
    const InstrumentDescription* found = InstrumentCatalogue::byUri(uri);
    if (!found || found->parameterCount() > instrument.controlCount()) continue;
    if (!description || uri == instrument.uri()) description = found;
  }
  return true;
}

int32_t Lv2InstrumentHost::parameterCount() const {
  // An uncatalogued plug-in shows every control input.
  return description ? description->parameterCount() : instrument.controlCount();
}

std::string Lv2InstrumentHost::parameterName(int32_t index) const {
  // names has controlCount() entries, and parameterCount() never exceeds that (see load()), so any
  // index in range is inside names.
  return inRange(index) ? names[static_cast<size_t>(index)] : std::string();
}

std::string Lv2InstrumentHost::parameterKey(int32_t index) const {
  return inRange(index) ? instrument.controlSymbol(index) : std::string();
}

float Lv2InstrumentHost::parameter(int32_t index) const {
  return inRange(index) ? instrument.control(index) : 0.0f;
}

void Lv2InstrumentHost::setParameter(int32_t index, float value) {
  if (inRange(index)) instrument.setControl(index, value);
}

// Always fails: the LV2 edition's state lives in its control values.
bool Lv2InstrumentHost::getState(std::vector<uint8_t>& /*state*/, std::string& error) {
  error = (source.empty() ? std::string("LV2") : source) +
          ": an LV2 instrument hands out no chunk; its state is its control values (saved as a preset)";
  return false;
}

bool Lv2InstrumentHost::setState(const std::vector<uint8_t>& /*state*/, std::string& error) {
  error = (source.empty() ? std::string("LV2") : source) +
          ": an LV2 instrument takes no chunk; chunk2lv2 turns a saved VST 2.4 chunk into a preset of it";
  return false;
}

void Lv2InstrumentHost::render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) {
  instrument.render(events, left, right, frames);
}

int32_t Lv2InstrumentHost::outputPairs() const {
  // Integer division: 4 outputs give 2 pairs, 3 give 1, and 0 or 1 still give one pair.
  return std::max<int32_t>(1, instrument.audioOutputCount() / 2);
}

std::string Lv2InstrumentHost::outputPairName(int32_t pair) const {
  if (pair < 0 || pair >= outputPairs()) return {};
  std::istringstream left(instrument.audioOutputName(2 * pair));
  std::istringstream right(instrument.audioOutputName(2 * pair + 1));
  std::string shared;
  // Compares word by word and stops at the first pair of words that differ. Example: "Voice 1
  // Left" and "Voice 1 Right" give "Voice 1".
  for (std::string a, b; left >> a && right >> b && a == b;) shared += (shared.empty() ? "" : " ") + a;
  // "Left" and "Right" share no word. Only pair 0 then becomes "Main"; any other pair without a
  // shared word stays empty.
  return shared.empty() && pair == 0 ? "Main" : shared;
}

void Lv2InstrumentHost::renderPairs(const std::vector<MidiMessage>& events, float* const* channels, int32_t frames) {
  // channels must hold 2 * outputPairs() buffers, left then right for each pair.
  instrument.render(events, channels, 2 * outputPairs(), frames);
}

bool Lv2InstrumentHost::setsOutputs() const {
  // The Multi plug-ins are recognised by the presence of a "v1_output" port.
  return description && control(voicePort(0, "output")) >= 0;
}

bool Lv2InstrumentHost::kitSetup(KitSetup::Values& values, std::string& error) {
  // Uncatalogued plug-ins get the base class's answer.
  if (!description) return InstrumentHost::kitSetup(values, error);
  const std::unique_ptr<KitSetup> setup = KitStateBytes::setupOf(*description);
  // Starts from the defaults, so the fields of ports that are not read keep them.
  values = setup->defaultValues();
  // A port the plug-in lacks keeps the default.
  const auto read = [&](const std::string& symbol, int& field) {
    const int32_t k = control(symbol);
    // Control values are floats and are rounded to the nearest integer: 2.6 becomes 3.
    if (k >= 0) field = static_cast<int>(std::lround(instrument.control(k)));
  };
  read(kChannelPort, values.channel);
  if (setup->hasReturn()) read(kReturnOutputPort, values.returnOutput);
  for (int v = 0; v < setup->voices(); ++v) {
    read(voicePort(v, "choke"), values.choke[v]);
    read(voicePort(v, "output"), values.output[v]);
    // When the notes come from parameters, the midi_note ports are not read and the notes keep
    // their defaults.
    if (!setup->notesFromParameters()) read(voicePort(v, "midi_note"), values.note[v]);
  }
  if (!setup->valid(values)) {
    error = source + ": its kit setup ports hold values out of their ranges";
    return false;
  }
  return true;
}

bool Lv2InstrumentHost::setKitSetup(const KitSetup::Values& values, std::string& error) {
  if (!description) return InstrumentHost::setKitSetup(values, error);
  const std::unique_ptr<KitSetup> setup = KitStateBytes::setupOf(*description);
  if (!setup->valid(values)) {
    error = source + ": " + description->name + " has no room for this kit setup (a value out of its range)";
    return false;
  }
  // A voice or the return that uses KitSetup::kOwn needs an output of its own, which only a Multi
  // plug-in has.
  bool apart = setup->hasReturn() && values.returnOutput == KitSetup::kOwn;
  for (int v = 0; v < setup->voices(); ++v) apart = apart || values.output[v] == KitSetup::kOwn;
  if (apart && !setsOutputs()) {
    error = instrument.uri() + " has one stereo output: a voice on its own output needs the instrument's " +
            "Multi plug-in (its bundle folder or URI with the outputs asked for)";
    return false;
  }
  // Every port first, then the values: nothing is set when one is missing.
  std::vector<std::pair<int32_t, int>> writes;
  std::string missing;
  // A missing port is an error only when the wanted value differs from its default; otherwise it
  // is passed over.
  const auto put = [&](const std::string& symbol, int value, int defaultValue) {
    const int32_t k = control(symbol);
    if (k >= 0)
      writes.emplace_back(k, value);
    else if (value != defaultValue)
      missing += (missing.empty() ? "" : ", ") + symbol;
  };
  const KitSetup::Values& defaults = setup->defaultValues();
  put(kChannelPort, values.channel, defaults.channel);
  if (setup->hasReturn()) put(kReturnOutputPort, values.returnOutput, defaults.returnOutput);
  for (int v = 0; v < setup->voices(); ++v) {
    put(voicePort(v, "choke"), values.choke[v], defaults.choke[v]);
    // Outputs are written only on a Multi plug-in. On a stereo plug-in any kOwn value was already
    // refused above.
    if (setsOutputs()) put(voicePort(v, "output"), values.output[v], defaults.output[v]);
    if (!setup->notesFromParameters()) put(voicePort(v, "midi_note"), values.note[v], defaults.note[v]);
  }
  if (!missing.empty()) {
    error = instrument.uri() + " has no port " + missing + " for this kit setup";
    return false;
  }
  // Reached only when every port was found, so either every value is written or none is.
  for (const auto& [k, value] : writes) instrument.setControl(k, static_cast<float>(value));
  return true;
}
