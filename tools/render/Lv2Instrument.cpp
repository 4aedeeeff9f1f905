/*
 * Hosts one LV2 instrument through lilv. load builds the lilv world from the bundle folder (if
 * given) and LV2_PATH, picks the plug-in and hands off to instantiate. instantiate connects every
 * port to storage owned by this object: control inputs to controlValues, audio inputs to a shared
 * silent buffer, the first MIDI-capable atom input to eventBuffer, other atom ports and outputs
 * past the second to buffers of their own. render cuts a block into pieces of at most maxBlock
 * frames, and for each piece runPiece writes its MIDI events as an atom sequence, points the
 * outputs at the caller's buffers at the piece's offset and runs the instance. Presets are
 * restored through lilv into setControl, so they, like any control value, take effect at the next
 * render.
 */
#include "Lv2Instrument.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Room of every atom port: plenty for a block's MIDI.
constexpr size_t kAtomBytes = 64 * 1024;

// Frees a lilv node when it goes out of scope.
struct Node {
  LilvNode* node;
  // Owns `n` from here on; copying is deleted so the node is freed once.
  explicit Node(LilvNode* n) : node(n) {}
  ~Node() { lilv_node_free(node); }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Lets a Node be passed straight to lilv calls that take a const LilvNode*.
  operator const LilvNode*() const { return node; }
};

std::string text(const LilvNode* node) {
  // A null node gives an empty string, so lookups that found nothing need no check.
  return node ? std::string(lilv_node_as_string(node)) : std::string();
}

}  // namespace

Lv2Instrument::Lv2Instrument() = default;

Lv2Instrument::~Lv2Instrument() {
  if (instance) {
    // Deactivated before freeing, mirroring the activation at the end of instantiate; the world
    // goes last because the plug-in belongs to it.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  if (world) lilv_world_free(world);
}

bool Lv2Instrument::namesLv2(const std::string& name) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return true;
  // Any other existing path, such as a library file, is not LV2 even if it holds a colon.
  if (std::filesystem::exists(name, ignored)) return false;
  // A URI: a scheme of letters, digits, "+", "-" or "." before a colon.
  const size_t colon = name.find(':');
  // The scheme needs a letter first and at least one character before the colon: "urn:synth"
  // passes, "./a:b" does not.
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

void Lv2Instrument::setSearchPath(LilvWorld* world) {
  const char* path = std::getenv("LV2_PATH");
  if (!path || !*path) return;
  std::string absolute;
  const std::string list = path;
  // Running to start == size visits the segment after a trailing colon; empty segments, as from
  // "::", are skipped below.
  for (size_t start = 0; start <= list.size();) {
    // The last segment has no colon; find's npos is clamped to the end.
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string folder = list.substr(start, end - start);
    if (!folder.empty()) {
      std::error_code ignored;
      const std::filesystem::path full = std::filesystem::absolute(folder, ignored);
      // Where absolute fails and returns an empty path, the folder is kept as written.
      absolute += (absolute.empty() ? "" : ":") + (full.empty() ? folder : full.lexically_normal().string());
    }
    start = end + 1;
  }
  LilvNode* value = lilv_new_string(world, absolute.c_str());
  lilv_world_set_option(world, LILV_OPTION_LV2_PATH, value);
  lilv_node_free(value);
}

bool Lv2Instrument::load(const std::string& pluginOrBundle, double sampleRate, int32_t maxBlockFrames,
                         std::string& error) {
  // One world per object: a second load is refused rather than replacing the first.
  if (world) {
    error = "an LV2 plug-in is loaded already";
    return false;
  }
  // At least 1, so the piece loop in render always advances.
  maxBlock = std::max<int32_t>(1, maxBlockFrames);
  world = lilv_world_new();
  std::error_code ignored;
  const bool bundle = std::filesystem::is_directory(pluginOrBundle, ignored);
  std::string bundleUri;
  if (bundle) {
    // The bundle first: a plug-in of the same URI elsewhere on LV2_PATH
    // does not replace it.
    std::string path = std::filesystem::absolute(pluginOrBundle).lexically_normal().string();
    // Ends in a slash so the URI built from it has the same form as the bundle URIs compared
    // below.
    if (path.back() != '/') path += '/';
    if (!std::filesystem::exists(path + "manifest.ttl")) {
      error = pluginOrBundle + ": no manifest.ttl (not an LV2 bundle)";
      return false;
    }
    LilvNode* uriNode = lilv_new_file_uri(world, nullptr, path.c_str());
    bundleUri = text(uriNode);
    // Specifications and classes are loaded before the bundle; load_all then adds everything on
    // LV2_PATH.
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
    lilv_world_load_bundle(world, uriNode);
    lilv_node_free(uriNode);
  }
  setSearchPath(world);
  lilv_world_load_all(world);

  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
  if (bundle) {
    LILV_FOREACH(plugins, i, plugins) {
      const LilvPlugin* candidate = lilv_plugins_get(plugins, i);
      // The first plug-in found in the bundle is only a starting point; bundleChoice then picks by
      // output count.
      if (text(lilv_plugin_get_bundle_uri(candidate)) == bundleUri) {
        plugin = candidate;
        break;
      }
    }
    if (!plugin) {
      error = pluginOrBundle + ": the bundle holds no LV2 plug-in";
      return false;
    }
    plugin = bundleChoice(plugin, preferMost);
  } else {
    Node uriNode(lilv_new_uri(world, pluginOrBundle.c_str()));
    plugin = lilv_plugins_get_by_uri(plugins, uriNode);
    if (!plugin) {
      error = pluginOrBundle + ": no such LV2 plug-in (searched LV2_PATH)";
      return false;
    }
    if (preferMost) {
      plugin = bundleChoice(plugin, true);
      // Recorded only when another plug-in was taken in place of the named one, so presetApplies
      // also accepts the named plug-in's presets.
      if (uri() != pluginOrBundle) namedUri = pluginOrBundle;
    }
  }
  // A failure before this point leaves the world in place, so this object cannot load again.
  return instantiate(sampleRate, error);
}

const LilvPlugin* Lv2Instrument::bundleChoice(const LilvPlugin* chosen, bool most) const {
  Node outputClass(lilv_new_uri(world, LILV_URI_OUTPUT_PORT));
  Node audioClass(lilv_new_uri(world, LILV_URI_AUDIO_PORT));
  const auto outputs = [&](const LilvPlugin* candidate) {
    // Counts ports that are both outputs and audio.
    return lilv_plugin_get_num_ports_of_class(candidate, outputClass.node, audioClass.node, nullptr);
  };
  const std::string bundle = text(lilv_plugin_get_bundle_uri(chosen));
  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
  const LilvPlugin* best = chosen;
  LILV_FOREACH(plugins, i, plugins) {
    const LilvPlugin* candidate = lilv_plugins_get(plugins, i);
    if (text(lilv_plugin_get_bundle_uri(candidate)) != bundle) continue;
    // The comparison is strict and `best` starts as `chosen`, so among equals `chosen` is kept,
    // then the earliest listed.
    if (most ? outputs(candidate) > outputs(best) : outputs(candidate) < outputs(best)) best = candidate;
  }
  return best;
}

std::vector<std::string> Lv2Instrument::bundlePlugins() const {
  std::vector<std::string> found;
  if (!plugin) return found;
  const std::string bundle = text(lilv_plugin_get_bundle_uri(plugin));
  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
  LILV_FOREACH(plugins, i, plugins) {
    const LilvPlugin* candidate = lilv_plugins_get(plugins, i);
    if (text(lilv_plugin_get_bundle_uri(candidate)) == bundle) found.push_back(text(lilv_plugin_get_uri(candidate)));
  }
  return found;
}

std::string Lv2Instrument::audioOutputName(int32_t k) const {
  if (!plugin || k < 0 || k >= audioOutputCount()) return {};
  // audioOutputs holds port indices in port order, as instantiate collected them.
  const LilvPort* port = lilv_plugin_get_port_by_index(plugin, audioOutputs[static_cast<size_t>(k)]);
  // The name node is the caller's to free; a missing port gives an empty string.
  LilvNode* node = port ? lilv_port_get_name(plugin, port) : nullptr;
  std::string result = text(node);
  lilv_node_free(node);
  return result;
}

bool Lv2Instrument::instantiate(double sampleRate, std::string& error) {
  // What this host offers.
  mapFeature = {LV2_URID__map, urids.mapFeatureData()};
  unmapFeature = {LV2_URID__unmap, urids.unmapFeatureData()};
  boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
  // A member so the options' value pointer outlives instantiation; maximum and nominal block
  // length both point to it.
  optionBlock = maxBlock;
  const LV2_URID intType = urids.map(LV2_ATOM__Int);
  options.clear();
  if (announceBlockLength) {
    options.push_back(
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &optionBlock});
    options.push_back(
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &optionBlock});
  }
  // The all-zero entry ends the options list.
  options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
  optionsFeature = {LV2_OPTIONS__options, options.data()};
  features = {&mapFeature, &unmapFeature, &boundedFeature};
  // Bounded block length is always offered; the options feature only when announcing, and the list
  // ends in null.
  if (announceBlockLength) features.push_back(&optionsFeature);
  features.push_back(nullptr);

  // A required feature this host lacks is named, not guessed around.
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  std::string missing;
  LILV_FOREACH(nodes, i, required) {
    const std::string feature = text(lilv_nodes_get(required, i));
    bool offered = false;
    // Offered means matched by URI; the null terminator is skipped by the `f` check.
    for (const LV2_Feature* f : features)
      if (f && feature == f->URI) offered = true;
    if (!offered) missing += (missing.empty() ? "" : ", ") + feature;
  }
  lilv_nodes_free(required);
  if (!missing.empty()) {
    error = uri() + " requires features this host lacks: " + missing;
    return false;
  }

  instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
  if (!instance) {
    error = uri() + ": the plug-in did not instantiate";
    return false;
  }

  Node inputClass(lilv_new_uri(world, LILV_URI_INPUT_PORT));
  Node outputClass(lilv_new_uri(world, LILV_URI_OUTPUT_PORT));
  Node controlClass(lilv_new_uri(world, LILV_URI_CONTROL_PORT));
  Node audioClass(lilv_new_uri(world, LILV_URI_AUDIO_PORT));
  Node atomClass(lilv_new_uri(world, LV2_ATOM__AtomPort));
  Node midiEvent(lilv_new_uri(world, LV2_MIDI__MidiEvent));
  Node supports(lilv_new_uri(world, LV2_ATOM__supports));

  const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
  std::vector<float> defaults(portCount, 0.0f);
  // A port without a default reports NaN, which becomes 0 below.
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  // Indexed by port number, so every control output gets a slot of its own.
  controlOutputs.assign(portCount, 0.0f);
  // One maxBlock-long silent buffer shared by all audio inputs.
  silence.assign(static_cast<size_t>(maxBlock), 0.0f);
  // Control values first: their storage must not move once connected.
  for (uint32_t p = 0; p < portCount; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (lilv_port_is_a(plugin, port, controlClass) && lilv_port_is_a(plugin, port, inputClass)) {
      controls.push_back({p, text(lilv_port_get_symbol(plugin, port))});
      controlValues.push_back(std::isnan(defaults[p]) ? 0.0f : defaults[p]);
    }
  }
  // Connected only after the loop above, because push_back may move controlValues while it grows.
  for (size_t k = 0; k < controls.size(); ++k)
    lilv_instance_connect_port(instance, controls[k].port, &controlValues[k]);

  for (uint32_t p = 0; p < portCount; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    const bool input = lilv_port_is_a(plugin, port, inputClass);
    if (lilv_port_is_a(plugin, port, controlClass)) {
      if (!input) lilv_instance_connect_port(instance, p, &controlOutputs[p]);
    } else if (lilv_port_is_a(plugin, port, audioClass)) {
      if (input) {
        lilv_instance_connect_port(instance, p, silence.data());
      } else {
        audioOutputs.push_back(p);
      }
    } else if (lilv_port_is_a(plugin, port, atomClass)) {
      LilvNodes* supported = lilv_port_get_value(plugin, port, supports);
      // Only the first atom input that supports MIDI events gets the MIDI; any further one is fed
      // empty sequences.
      const bool midi = input && eventPort == UINT32_MAX && lilv_nodes_contains(supported, midiEvent);
      lilv_nodes_free(supported);
      if (midi) {
        eventPort = p;
        // 64 KiB as uint64_t elements, giving the 8-byte alignment atoms need.
        eventBuffer.assign(kAtomBytes / sizeof(uint64_t), 0);
        lilv_instance_connect_port(instance, p, eventBuffer.data());
      } else {
        otherAtomPorts.push_back({p, input, std::vector<uint64_t>(kAtomBytes / sizeof(uint64_t), 0)});
        // Moving an AtomPort when otherAtomPorts grows keeps its buffer's storage, so this pointer
        // stays valid.
        lilv_instance_connect_port(instance, p, otherAtomPorts.back().buffer.data());
      }
    } else {
      // A port of a kind this host does not feed (CV and the like).
      lilv_instance_connect_port(instance, p, nullptr);
    }
  }
  // Outputs past the first two run into buffers of their own.
  for (size_t k = 2; k < audioOutputs.size(); ++k) {
    // The inner vector keeps its storage when extraOutputs grows, so the connected pointer stays
    // valid; outputs 0 and 1 are connected in runPiece.
    extraOutputs.emplace_back(static_cast<size_t>(maxBlock), 0.0f);
    lilv_instance_connect_port(instance, audioOutputs[k], extraOutputs.back().data());
  }
  // Checked after instantiation; the instance is freed by the destructor.
  if (audioOutputs.empty()) {
    error = uri() + ": the plug-in has no audio output";
    return false;
  }
  lilv_instance_activate(instance);
  return true;
}

std::string Lv2Instrument::uri() const {
  return plugin ? text(lilv_plugin_get_uri(plugin)) : std::string();
}

std::string Lv2Instrument::name() const {
  if (!plugin) return {};
  LilvNode* node = lilv_plugin_get_name(plugin);
  std::string result = text(node);
  lilv_node_free(node);
  return result;
}

// Linear search; the first control with the symbol wins.
int32_t Lv2Instrument::controlIndex(const std::string& symbol) const {
  for (size_t k = 0; k < controls.size(); ++k)
    if (controls[k].symbol == symbol) return static_cast<int32_t>(k);
  return -1;
}

bool Lv2Instrument::applyPreset(const std::string& presetUri, std::string& error) {
  Node preset(lilv_new_uri(world, presetUri.c_str()));
  // Loads the preset's data into the world before it is checked and read.
  lilv_world_load_resource(world, preset);
  // Only a preset of this plug-in is applied.
  if (!presetApplies(presetUri)) {
    error = presetUri + ": no preset of " + uri() + " (searched its bundle and LV2_PATH)";
    return false;
  }
  LilvState* state = lilv_state_new_from_world(world, urids.mapFeatureData(), preset);
  if (!state) {
    error = presetUri + ": the preset cannot be read";
    return false;
  }
  // Carries counts out of the restore callback, which gets only a void pointer.
  struct Target {
    Lv2Instrument* host;
    int32_t unknown = 0;
    int32_t set = 0;
  } target{this};
  // A captureless lambda, so it converts to the plain function pointer lilv takes; no flags, no
  // features.
  lilv_state_restore(
      state, nullptr,
      [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
        auto* t = static_cast<Target*>(data);
        UridMap& map = t->host->urids;
        int32_t k = t->host->controlIndex(symbol);
        float v = 0.0f;
        // Float, double and int values are taken; any other type or size counts as unknown, as
        // does a symbol matching no control input.
        if (type == map.map(LV2_ATOM__Float) && size == sizeof(float))
          v = *static_cast<const float*>(value);
        else if (type == map.map(LV2_ATOM__Double) && size == sizeof(double))
          v = static_cast<float>(*static_cast<const double*>(value));
        else if (type == map.map(LV2_ATOM__Int) && size == sizeof(int32_t))
          v = static_cast<float>(*static_cast<const int32_t*>(value));
        else
          k = -1;
        if (k < 0) {
          ++t->unknown;
          return;
        }
        // Only stores the value; the plug-in sees it at the next run.
        t->host->setControl(k, v);
        ++t->set;
      },
      &target, 0, nullptr);
  lilv_state_free(state);
  // Values set before this check stay set even when the call fails.
  if (target.unknown > 0) {
    error = presetUri + ": " + std::to_string(target.unknown) + " values fit no control port of " + uri();
    return false;
  }
  // A preset whose file is missing, empty or unreadable restores nothing:
  // playing the defaults under its name would be wrong.
  if (target.set == 0) {
    error = presetUri + ": the preset sets no control port of " + uri() + " (its file is missing, empty or unreadable)";
    return false;
  }
  return true;
}

bool Lv2Instrument::presetApplies(const std::string& preset) const {
  // presets() loads each of the plug-in's presets and lists them.
  for (const auto& [presetId, label] : presets())
    if (presetId == preset) return true;
  if (namedUri.empty()) return false;
  // The plug-in named, whose controls this one shares.
  Node named(lilv_new_uri(world, namedUri.c_str()));
  const LilvPlugin* other = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), named);
  if (!other) return false;
  Node presetClass(lilv_new_uri(world, LV2_PRESETS__Preset));
  LilvNodes* related = lilv_plugin_get_related(other, presetClass);
  bool found = false;
  // Once found, the short circuit skips the remaining comparisons.
  LILV_FOREACH(nodes, i, related) found = found || text(lilv_nodes_get(related, i)) == preset;
  lilv_nodes_free(related);
  return found;
}

std::vector<std::pair<std::string, std::string>> Lv2Instrument::presets() const {
  std::vector<std::pair<std::string, std::string>> found;
  if (!plugin) return found;
  Node presetClass(lilv_new_uri(world, LV2_PRESETS__Preset));
  Node label(lilv_new_uri(world, LILV_NS_RDFS "label"));
  LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
  LILV_FOREACH(nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    lilv_world_load_resource(world, preset);
    LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
    // The first rdfs:label, or an empty string when the preset has none.
    found.emplace_back(text(preset), labels ? text(lilv_nodes_get_first(labels)) : std::string());
    lilv_nodes_free(labels);
  }
  lilv_nodes_free(related);
  return found;
}

void Lv2Instrument::writeSequence(const std::vector<MidiMessage>& events, size_t& nextEvent, int32_t offset,
                                  int32_t frames) {
  // Rebuilt for every piece: header first, then events appended; atom.size counts body bytes,
  // starting with the body header.
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(eventBuffer.data());
  sequence->atom.type = urids.map(LV2_ATOM__Sequence);
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->body.unit = urids.map(LV2_ATOM__frameTime);
  sequence->body.pad = 0;
  const LV2_URID midiType = urids.map(LV2_MIDI__MidiEvent);
  // The room after the atom header, in the same terms as atom.size, so the check below keeps each
  // event inside the buffer.
  const size_t room = eventBuffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom);
  // Takes events before the piece's end; nextEvent carries across pieces so each is written once.
  // With maxBlock 256, an event at frame 300 lands in the second piece at frame 44.
  for (; nextEvent < events.size() && events[nextEvent].deltaFrames < offset + frames; ++nextEvent) {
    const MidiMessage& message = events[nextEvent];
    // A 16-byte event header plus 3 MIDI bytes, padded to 24.
    const size_t size = lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3);
    // When full, the rest wait for the next piece, where the max below puts them at frame 0.
    if (sequence->atom.size + size > room) break;
    auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&sequence->body) + sequence->atom.size);
    std::memset(event, 0, size);
    // Events before this piece's offset go at its first frame.
    event->time.frames = std::max<int64_t>(0, message.deltaFrames - offset);
    event->body.size = 3;
    event->body.type = midiType;
    auto* bytes = reinterpret_cast<uint8_t*>(event + 1);
    bytes[0] = message.status;
    bytes[1] = message.data1;
    bytes[2] = message.data2;
    sequence->atom.size += static_cast<uint32_t>(size);
  }
}

void Lv2Instrument::runPiece(const std::vector<MidiMessage>& events, size_t& nextEvent, int32_t offset,
                             float* const* channels, int32_t channelCount, int32_t frames) {
  if (eventPort != UINT32_MAX) writeSequence(events, nextEvent, offset, frames);
  for (AtomPort& atomPort : otherAtomPorts) {
    // Inputs get an empty sequence, outputs the room they may fill.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atomPort.buffer.data());
    if (atomPort.input) {
      sequence->atom.type = urids.map(LV2_ATOM__Sequence);
      sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
      sequence->body.unit = urids.map(LV2_ATOM__frameTime);
      sequence->body.pad = 0;
    } else {
      sequence->atom.type = urids.map(LV2_ATOM__Chunk);
      // An output gets an empty Chunk whose size tells the plug-in its room; reset each piece
      // because the plug-in overwrites it.
      sequence->atom.size = static_cast<uint32_t>(atomPort.buffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
    }
  }
  // The caller's buffers, past them this host's own (outputs past the
  // first two).
  for (size_t k = 0; k < audioOutputs.size(); ++k) {
    // Outputs below channelCount go to the caller's buffers at the piece's offset, later ones to
    // this host's: with channelCount 2 and four outputs, outputs 2 and 3 use extraOutputs[0] and
    // [1].
    float* buffer = static_cast<int32_t>(k) < channelCount ? channels[k] + offset
                    : k >= 2                               ? extraOutputs[k - 2].data()
                                                           : nullptr;
    if (buffer) lilv_instance_connect_port(instance, audioOutputs[k], buffer);
  }
  lilv_instance_run(instance, static_cast<uint32_t>(frames));
  // A mono plug-in's piece is copied from the left buffer to the right.
  if (audioOutputs.size() == 1) std::copy(channels[0] + offset, channels[0] + offset + frames, channels[1] + offset);
}

void Lv2Instrument::render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) {
  float* const channels[2] = {left, right};
  render(events, channels, 2, frames);
}

void Lv2Instrument::render(const std::vector<MidiMessage>& events, float* const* channels, int32_t channelCount,
                           int32_t frames) {
  // Without an instance, with no frames or fewer than two channels, the caller's buffers are left
  // untouched.
  if (!instance || frames <= 0 || channelCount < 2) return;
  size_t nextEvent = 0;
  // With frames 600 and maxBlock 256, pieces of 256, 256 and 88 frames run at offsets 0, 256 and
  // 512.
  for (int32_t offset = 0; offset < frames; offset += maxBlock) {
    const int32_t piece = std::min(maxBlock, frames - offset);
    runPiece(events, nextEvent, offset, channels, channelCount, piece);
  }
}
