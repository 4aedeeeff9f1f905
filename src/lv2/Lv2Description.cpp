#include "Lv2Description.h"

#include <cctype>

namespace {

// "Soft" -> "soft", "DEFAULT" -> "default".
std::string lowerCase(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<Lv2ControlPort> voiceControls(const InstrumentDescription& description) {
  std::vector<Lv2ControlPort> controls;
  for (int32_t index = 0; index < description.parameterCount(); ++index) {
    const ParameterSlot& slot = description.slotOf(index);
    Lv2ControlPort port;
    port.symbol = "v";
    port.symbol.append(std::to_string(index / description.slotsPerVoice + 1)).append("_").append(slot.symbol);
    port.name = description.parameterTitle(index);
    port.defaultValue = description.defaults[index];
    port.automatable = slot.automatable;
    port.choices.assign(slot.choices, slot.choices + slot.choiceCount);
    controls.push_back(port);
  }
  return controls;
}

Lv2PluginData describePlugin(const InstrumentDescription& description, const std::string& binary,
                             const std::string& uiBinary) {
  Lv2PluginData plugin;
  plugin.uri = description.uri;
  plugin.name = description.name;
  plugin.binary = binary;
  plugin.dataFile = plugin.name + ".ttl";
  if (!uiBinary.empty()) plugin.ui = {description.uiUri, uiBinary, plugin.name + "_ui.ttl"};
  plugin.controls = voiceControls(description);
  // With programs to choose, every factory program is a preset of its own.
  if (description.programCount > 1)
    for (int32_t p = 0; p < description.programCount; ++p) {
      Lv2Preset preset;
      preset.label = description.programName(p);
      const std::string slug = lowerCase(preset.label);
      preset.uri = plugin.uri + "/presets/" + slug;
      preset.fileName = slug + ".ttl";
      const float* values = description.programValues(p);
      preset.values.assign(values, values + description.parameterCount());
      plugin.presets.push_back(preset);
    }
  return plugin;
}
