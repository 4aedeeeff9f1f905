#include "Lv2InstrumentHost.h"

#include <lilv/lilv.h>

#include <filesystem>

namespace {

// The names of the control input ports of plug-in `uri`, in port order, as
// lilv reads them from the same bundle (or LV2_PATH): the tools' lilv host
// keeps only the symbols.
std::vector<std::string> controlNames(const std::string& uri, const std::string& pluginOrBundle) {
  std::vector<std::string> found;
  LilvWorld* world = lilv_world_new();
  std::error_code ignored;
  if (std::filesystem::is_directory(pluginOrBundle, ignored)) {
    std::string path = std::filesystem::absolute(pluginOrBundle).lexically_normal().string();
    if (path.back() != '/') path += '/';
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, path.c_str());
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
  } else {
    lilv_world_load_all(world);
  }
  LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
  LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
  LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
  if (const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode)) {
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      if (!lilv_port_is_a(plugin, port, control) || !lilv_port_is_a(plugin, port, input)) continue;
      LilvNode* name = lilv_port_get_name(plugin, port);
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
  names = controlNames(instrument.uri(), pluginOrBundle);
  // Symbols stand in should the second reading disagree.
  if (static_cast<int32_t>(names.size()) != instrument.controlCount()) {
    names.clear();
    for (int32_t k = 0; k < instrument.controlCount(); ++k) names.push_back(instrument.controlSymbol(k));
  }
  return true;
}

std::string Lv2InstrumentHost::parameterName(int32_t index) const {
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
