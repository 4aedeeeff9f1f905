/*
 * Renders the Turtle text of an LV2 bundle from Lv2PluginData. Each public method builds one file
 * in a string stream and returns it, and writeFile puts that text on disk. Every file opens with
 * the shared prefixes. The manifests list presets only by their files, while preset() writes each
 * preset's port values. pluginData numbers its ports in this order: the events port, the two main
 * outputs, the controls, then the Multi pairs.
 */
#include "TtlWriter.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "Lv2PortLayout.h"
#include "TurtleText.h"

namespace {

// Every file declares all of these, whether it uses them or not; prefixes() adds the ui prefix
// when asked, then one blank line before the first subject.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n";

// Only the files that speak of a UI declare its prefix.
constexpr const char* kUiPrefix = "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n";

// Absolute URIs and bare file names both pass through here; a file name becomes a relative IRI,
// which Turtle resolves against the file's own location.
std::string iri(const std::string& uri) {
  return TurtleText::iri(uri);
}

// A UI counts only when both its URI and its binary are set; otherwise the manifest and the
// plug-in data neither declare the ui prefix nor name a UI.
bool hasUi(const Lv2PluginData& plugin) {
  return !plugin.ui.uri.empty() && !plugin.ui.binary.empty();
}

std::string prefixes(bool ui) {
  return std::string(kPrefixes) + (ui ? kUiPrefix : "") + "\n";
}

// The plug-ins a preset applies to: "<stereo>" or "<stereo> , <multi>".
std::string appliesTo(const Lv2PluginData& plugin, const Lv2PluginData* multi) {
  return iri(plugin.uri) + (multi ? " , " + iri(multi->uri) : "");
}

// Each entry starts with a blank line and points through rdfs:seeAlso to the preset's own file,
// which holds its label and port values.
void presetEntries(std::ostringstream& out, const std::string& plugins, const std::vector<Lv2Preset>& presets) {
  for (const Lv2Preset& preset : presets) {
    out << "\n" << iri(preset.uri) << "\n";
    out << "    a pset:Preset ;\n";
    out << "    lv2:appliesTo " << plugins << " ;\n";
    out << "    rdfs:seeAlso " << iri(preset.fileName) << " .\n";
  }
}

}  // namespace

std::string TtlWriter::number(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string text(buffer, result.ptr);
  // Turtle reads "1" as an integer: every value carries a decimal point,
  // before any exponent.
  const size_t exponent = text.find('e');
  const std::string mantissa = text.substr(0, exponent);
  // Traces: 1.0f gives "1" and becomes "1.0"; 1e-05f gives "1e-05", whose mantissa is "1", so ".0"
  // goes in at offset 1 and gives "1.0e-05"; "0.34" is left as it is. Without an 'e', find returns
  // npos and the mantissa is the whole text.
  if (mantissa.find('.') == std::string::npos) text.insert(mantissa.size(), ".0");
  return text;
}

std::string TtlWriter::quoted(const std::string& text) {
  return TurtleText::literal(text);
}

std::string TtlWriter::pluginManifest(const Lv2PluginData& plugin, const Lv2PluginData* multi) {
  std::ostringstream out;
  out << prefixes(hasUi(plugin));
  // The stereo plug-in comes first and a null multi is skipped; only the stereo plug-in's UI is
  // declared below, and its presets apply to both plug-ins.
  for (const Lv2PluginData* entry : {&plugin, multi}) {
    if (!entry) continue;
    if (entry != &plugin) out << "\n";
    out << iri(entry->uri) << "\n";
    out << "    a lv2:Plugin , lv2:InstrumentPlugin ;\n";
    out << "    lv2:binary " << iri(entry->binary) << " ;\n";
    out << "    rdfs:seeAlso " << iri(entry->dataFile) << " .\n";
  }
  if (hasUi(plugin)) {
    out << "\n" << iri(plugin.ui.uri) << "\n";
    out << "    a ui:X11UI ;\n";
    out << "    ui:binary " << iri(plugin.ui.binary) << " ;\n";
    out << "    rdfs:seeAlso " << iri(plugin.ui.dataFile) << " .\n";
  }
  presetEntries(out, appliesTo(plugin, multi), plugin.presets);
  return out.str();
}

std::string TtlWriter::uiData(const Lv2PluginData& plugin) {
  std::ostringstream out;
  out << prefixes(true);
  out << iri(plugin.ui.uri) << "\n";
  out << "    a ui:X11UI ;\n";
  // An X11 child window of the host's, drawn and handling its input only
  // inside the host's idle calls; always the editor's one size.
  out << "    lv2:requiredFeature ui:parent , ui:idleInterface ;\n";
  out << "    lv2:optionalFeature ui:resize , ui:noUserResize , ui:fixedSize ;\n";
  out << "    lv2:extensionData ui:idleInterface .\n";
  return out.str();
}

std::string TtlWriter::presetManifest(const Lv2PluginData& plugin, const std::vector<Lv2Preset>& presets) {
  std::ostringstream out;
  out << prefixes(false);
  std::ostringstream entries;
  // These presets apply to the stereo plug-in only. The list must hold at least one preset,
  // because substr(1) on an empty string throws std::out_of_range.
  presetEntries(entries, iri(plugin.uri), presets);
  // The first entry's leading blank line is not wanted after the prefixes.
  out << entries.str().substr(1);
  return out.str();
}

std::string TtlWriter::pluginData(const Lv2PluginData& plugin) {
  std::ostringstream out;
  out << prefixes(hasUi(plugin));
  out << iri(plugin.uri) << "\n";
  // A plug-in is a project of its own, with a name and a maintainer.
  out << "    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n";
  out << "    doap:name " << quoted(plugin.name) << " ;\n";
  out << "    doap:maintainer [\n        foaf:name " << quoted(kVendorName) << " ;\n    ] ;\n";
  out << "    lv2:minorVersion 0 ;\n";
  out << "    lv2:microVersion 0 ;\n";
  out << "    lv2:requiredFeature urid:map ;\n";
  out << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , bufsz:boundedBlockLength ;\n";
  out << "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n";
  if (hasUi(plugin)) out << "    ui:ui " << iri(plugin.ui.uri) << " ;\n";
  out << "    lv2:port [\n";
  out << "        a lv2:InputPort , atom:AtomPort ;\n";
  out << "        atom:bufferType atom:Sequence ;\n";
  out << "        atom:supports midi:MidiEvent ;\n";
  out << "        lv2:designation lv2:control ;\n";
  // The event input and the two main outputs sit at fixed indexes from Lv2PortLayout.h, ahead of
  // every control.
  out << "        lv2:index " << lv2ports::kEvents << " ;\n";
  out << "        lv2:symbol \"events\" ;\n";
  out << "        lv2:name \"Events\" ;\n";
  out << "    ] , [\n";
  out << "        a lv2:OutputPort , lv2:AudioPort ;\n";
  out << "        lv2:index " << lv2ports::kLeft << " ;\n";
  out << "        lv2:symbol \"out_left\" ;\n";
  out << "        lv2:name \"Left\" ;\n";
  out << "    ] , [\n";
  out << "        a lv2:OutputPort , lv2:AudioPort ;\n";
  out << "        lv2:index " << lv2ports::kRight << " ;\n";
  out << "        lv2:symbol \"out_right\" ;\n";
  out << "        lv2:name \"Right\" ;\n";
  // Control k takes index kFirstControl + k, so the order of plugin.controls is the port order,
  // and preset() matches values to symbols by that same position.
  for (size_t k = 0; k < plugin.controls.size(); ++k) {
    const Lv2ControlPort& port = plugin.controls[k];
    out << "    ] , [\n";
    out << "        a lv2:InputPort , lv2:ControlPort ;\n";
    out << "        lv2:index " << lv2ports::kFirstControl + k << " ;\n";
    out << "        lv2:symbol " << quoted(port.symbol) << " ;\n";
    out << "        lv2:name " << quoted(port.name) << " ;\n";
    out << "        lv2:default " << number(port.defaultValue) << " ;\n";
    out << "        lv2:minimum " << number(port.minimum) << " ;\n";
    out << "        lv2:maximum " << number(port.maximum) << " ;\n";
    // A control with choices is an enumeration: its integer and notAutomatic properties join the
    // same lv2:portProperty line, and each choice becomes a labelled scale point.
    if (!port.choices.empty()) {
      out << "        lv2:portProperty lv2:enumeration";
      if (port.integer) out << " , lv2:integer";
      if (!port.automatable) out << " , pprops:notAutomatic";
      out << " ;\n";
      out << "        lv2:scalePoint ";
      for (size_t c = 0; c < port.choices.size(); ++c) {
        if (c > 0) out << " , ";
        out << "[\n            rdfs:label " << quoted(port.choices[c].label) << " ;\n            rdf:value "
            << number(port.choices[c].value) << " ;\n        ]";
      }
      out << " ;\n";
    } else if (port.integer || !port.automatable) {
      out << "        lv2:portProperty ";
      // Without choices, integer alone gives "lv2:integer", integer and not automatable gives
      // "lv2:integer , pprops:notAutomatic", and not automatable alone gives
      // "pprops:notAutomatic".
      if (port.integer) out << "lv2:integer" << (port.automatable ? "" : " , ");
      if (!port.automatable) out << "pprops:notAutomatic";
      out << " ;\n";
    }
  }
  // The Multi plug-in's pairs: the voices', then the return's.
  uint32_t index = lv2ports::kFirstControl + static_cast<uint32_t>(plugin.controls.size());
  // Pair p takes index + 2p for its left port and the next index for its right port, and its
  // symbols are the pair's symbol with "_left" or "_right" appended.
  for (const Lv2AudioPair& pair : plugin.pairs)
    for (const char* side : {"left", "right"}) {
      const bool left = side[0] == 'l';
      out << "    ] , [\n";
      out << "        a lv2:OutputPort , lv2:AudioPort ;\n";
      out << "        lv2:index " << index++ << " ;\n";
      out << "        lv2:symbol " << quoted(pair.symbol + "_" + side) << " ;\n";
      out << "        lv2:name " << quoted(pair.name + (left ? " Left" : " Right")) << " ;\n";
    }
  // Each port block was left open by its "[" line, so this closes the last one and ends the
  // plug-in's statement.
  out << "    ] .\n";
  return out.str();
}

std::string TtlWriter::preset(const Lv2PluginData& plugin, const Lv2Preset& preset, const Lv2PluginData* multi) {
  std::ostringstream out;
  out << prefixes(false);
  out << iri(preset.uri) << "\n";
  out << "    a pset:Preset ;\n";
  out << "    lv2:appliesTo " << appliesTo(plugin, multi) << " ;\n";
  out << "    rdfs:label " << quoted(preset.label) << " ;\n";
  out << "    lv2:port ";
  // Only min(values, controls) ports are written: extra preset values are dropped, and controls
  // beyond the values are left out of the preset.
  for (size_t k = 0; k < preset.values.size() && k < plugin.controls.size(); ++k) {
    if (k > 0) out << " , ";
    out << "[\n        lv2:symbol " << quoted(plugin.controls[k].symbol) << " ;\n        pset:value "
        << number(preset.values[k]) << " ;\n    ]";
  }
  out << " .\n";
  return out.str();
}

bool TtlWriter::writeFile(const std::string& path, const std::string& text) {
  // Binary mode keeps "\n" as it is on every platform, and trunc replaces any older file at that
  // path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file << text;
  file.close();
  // This is checked after close(), so a failure to flush the text also returns false.
  return static_cast<bool>(file);
}
