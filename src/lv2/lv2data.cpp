// Writes the Turtle files of one instrument's LV2 bundle (its stereo and
// its Multi plug-in) from the instrument's description; run by the build,
// never by hand:
//   lv2data BUNDLE_DIR PLUGIN_NAME BINARY_NAME [UI_BINARY_NAME]
#include <cstdio>
#include <string>

#include "InstrumentCatalogue.h"
#include "Lv2Description.h"
#include "TtlWriter.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR PLUGIN_NAME BINARY_NAME [UI_BINARY_NAME]\n", argv[0]);
    return 2;
  }
  const InstrumentDescription* description = InstrumentCatalogue::byName(argv[2]);
  if (!description) {
    std::fprintf(stderr, "lv2data: no plug-in is called %s\n", argv[2]);
    return 2;
  }
  const std::string bundle = argv[1];
  const Lv2PluginData plugin = describePlugin(*description, argv[3], argc == 5 ? argv[4] : "");
  const Lv2PluginData multi = describePlugin(*description, argv[3], argc == 5 ? argv[4] : "", true);
  bool written = TtlWriter::writeFile(bundle + "/manifest.ttl", TtlWriter::pluginManifest(plugin, &multi)) &&
                 TtlWriter::writeFile(bundle + "/" + plugin.dataFile, TtlWriter::pluginData(plugin)) &&
                 TtlWriter::writeFile(bundle + "/" + multi.dataFile, TtlWriter::pluginData(multi));
  if (!plugin.ui.dataFile.empty())
    written = written && TtlWriter::writeFile(bundle + "/" + plugin.ui.dataFile, TtlWriter::uiData(plugin));
  for (const Lv2Preset& preset : plugin.presets)
    written =
        written && TtlWriter::writeFile(bundle + "/" + preset.fileName, TtlWriter::preset(plugin, preset, &multi));
  if (!written) {
    std::fprintf(stderr, "lv2data: cannot write into %s\n", bundle.c_str());
    return 1;
  }
  return 0;
}
