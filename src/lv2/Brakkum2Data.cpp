#include <cctype>

#include "Drum2Slots.h"
#include "FactoryPrograms.h"
#include "PluginData.h"
#include "PluginUris.h"

using namespace brakkum2;

namespace {

// "Soft" -> "soft", "DEFAULT" -> "default".
std::string lowerCase(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Lv2PluginData describePlugin(const std::string& binary, const std::string& uiBinary) {
  Lv2PluginData plugin;
  plugin.uri = pluginuris::kBrakkum2;
  plugin.name = "Brakkum2";
  plugin.binary = binary;
  plugin.dataFile = "Brakkum2.ttl";
  if (!uiBinary.empty()) plugin.ui = {pluginuris::kBrakkum2Ui, uiBinary, "Brakkum2_ui.ttl"};
  // A new instance starts on "Soft": its values are the defaults.
  plugin.controls = voiceControls(kSlots, kSlotsPerVoice, kNumVoices, kFactoryPrograms[0].values);
  // Every factory program is a preset of its own.
  for (const ProgramRecord& program : kFactoryPrograms) {
    Lv2Preset preset;
    // A 24-character name has no terminator inside its field.
    size_t length = 0;
    while (length < sizeof(program.name) && program.name[length] != '\0') ++length;
    preset.label = std::string(program.name, length);
    const std::string slug = lowerCase(preset.label);
    preset.uri = plugin.uri + "/presets/" + slug;
    preset.fileName = slug + ".ttl";
    preset.values.assign(program.values, program.values + kNumParams);
    plugin.presets.push_back(preset);
  }
  return plugin;
}
