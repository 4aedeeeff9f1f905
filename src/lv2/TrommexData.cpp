/*
 * Describes the Trommex plug-in for the LV2 data files. kFixedNote picks both its URI and its
 * name, the name sets its data and UI file names, and its controls come from the drum slot tables.
 */
#include "DrumDefaults.h"
#include "DrumSlots.h"
#include "PluginData.h"
#include "PluginUris.h"

using namespace trommex;

Lv2PluginData describePlugin(const std::string& binary, const std::string& uiBinary) {
  Lv2PluginData plugin;
  plugin.uri = kFixedNote ? pluginuris::kTrommexFixed : pluginuris::kTrommex;
  plugin.name = kFixedNote ? "TrommexFixed" : "Trommex";
  plugin.binary = binary;
  plugin.dataFile = plugin.name + ".ttl";
  if (!uiBinary.empty())
    plugin.ui = {kFixedNote ? pluginuris::kTrommexFixedUi : pluginuris::kTrommexUi, uiBinary, plugin.name + "_ui.ttl"};
  // The defaults are the program "Default"; Trommex has no other preset.
  plugin.controls = voiceControls(kSlots, kSlotsPerVoice, kNumVoices, kDefaultParams);
  return plugin;
}
