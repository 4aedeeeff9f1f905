/*
 * Hosts an LV2 plug-in for the real-time test through lilv. load() finds the plug-in in the bundle
 * folder, instantiates it with the URID map, options and bounded-block features, and connects
 * every port to buffers the driver owns. prepare() writes control values and the MIDI sequence
 * outside the audio path. process() resets the output atom buffers, points the first two audio
 * outputs at the caller's channels and runs one block. The first MIDI-capable atom input, when
 * there is one, sits at atomPorts.front(), which both prepare() and process() rely on.
 */
#include "Lv2AudioPathDriver.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Each atom port gets 64 KiB, held as uint64_t so the sequence starts 8-byte aligned.
constexpr size_t kAtomBytes = 64 * 1024;

bool is(const LilvPlugin* plugin, const LilvPort* port, LilvWorld* world, const char* uri) {
  LilvNode* node = lilv_new_uri(world, uri);
  const bool result = lilv_port_is_a(plugin, port, node);
  lilv_node_free(node);
  return result;
}

}  // namespace

Lv2AudioPathDriver::~Lv2AudioPathDriver() {
  if (instance) {
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  if (world) lilv_world_free(world);
}

bool Lv2AudioPathDriver::load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) {
  // Kept in a member because the options entries below point at it, and the plug-in may read them
  // after instantiation.
  blockLength = maxBlock;
  sequenceType = urids.map(LV2_ATOM__Sequence);
  chunkType = urids.map(LV2_ATOM__Chunk);
  frameTime = urids.map(LV2_ATOM__frameTime);
  midiType = urids.map(LV2_MIDI__MidiEvent);

  world = lilv_world_new();
  std::string folder = std::filesystem::absolute(path).lexically_normal().string();
  // Bundle URIs end in a slash; without one the comparison below would match no plug-in.
  if (folder.back() != '/') folder += '/';
  LilvNode* bundle = lilv_new_file_uri(world, nullptr, folder.c_str());
  lilv_world_load_specifications(world);
  lilv_world_load_plugin_classes(world);
  lilv_world_load_bundle(world, bundle);
  const LilvPlugin* plugin = nullptr;
  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
  // When a bundle holds several plug-ins, the last one listed is chosen.
  LILV_FOREACH(plugins, i, plugins) {
    if (lilv_node_equals(lilv_plugin_get_bundle_uri(lilv_plugins_get(plugins, i)), bundle))
      plugin = lilv_plugins_get(plugins, i);
  }
  lilv_node_free(bundle);
  if (!plugin) {
    error = path + ": no LV2 plug-in in this bundle";
    return false;
  }

  const LV2_URID intType = urids.map(LV2_ATOM__Int);
  // The same block length serves as both the maximum and the nominal length; the zero entry ends
  // the list.
  options = {
      {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &blockLength},
      {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &blockLength},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  mapFeature = {LV2_URID__map, urids.mapFeatureData()};
  unmapFeature = {LV2_URID__unmap, urids.unmapFeatureData()};
  optionsFeature = {LV2_OPTIONS__options, options.data()};
  boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
  const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
  instance = lilv_plugin_instantiate(plugin, sampleRate, features);
  if (!instance) {
    error = path + ": the plug-in did not instantiate";
    return false;
  }

  const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
  std::vector<float> defaults(portCount, 0.0f);
  // A port without a default comes back as NaN, which is replaced by 0 below.
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  controlOutputs.assign(portCount, 0.0f);
  silence.assign(static_cast<size_t>(maxBlock), 0.0f);
  for (uint32_t p = 0; p < portCount; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    // Control inputs are indexed in this order, so a ParameterChange index counts control inputs,
    // not port numbers.
    if (is(plugin, port, world, LILV_URI_CONTROL_PORT) && is(plugin, port, world, LILV_URI_INPUT_PORT)) {
      controls.push_back(p);
      controlValues.push_back(std::isnan(defaults[p]) ? 0.0f : defaults[p]);
    }
  }
  // Connected after the loop because push_back could have moved controlValues' storage.
  for (size_t k = 0; k < controls.size(); ++k) lilv_instance_connect_port(instance, controls[k], &controlValues[k]);

  LilvNode* supports = lilv_new_uri(world, LV2_ATOM__supports);
  LilvNode* midiEvent = lilv_new_uri(world, LV2_MIDI__MidiEvent);
  for (uint32_t p = 0; p < portCount; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    const bool input = is(plugin, port, world, LILV_URI_INPUT_PORT);
    if (is(plugin, port, world, LILV_URI_CONTROL_PORT)) {
      if (!input) lilv_instance_connect_port(instance, p, &controlOutputs[p]);
    } else if (is(plugin, port, world, LILV_URI_AUDIO_PORT)) {
      // All audio inputs share the one silent buffer of maxBlock frames.
      if (input)
        lilv_instance_connect_port(instance, p, silence.data());
      else
        audioOutputs.push_back(p);
    } else if (is(plugin, port, world, LV2_ATOM__AtomPort)) {
      LilvNodes* supported = lilv_port_get_value(plugin, port, supports);
      // Only the first atom input that supports MIDI events gets the notes; it is moved to the
      // front of atomPorts.
      const bool midi = input && !hasMidiInput && lilv_nodes_contains(supported, midiEvent);
      lilv_nodes_free(supported);
      AtomPort atom{p, input, std::vector<uint64_t>(kAtomBytes / sizeof(uint64_t), 0)};
      if (midi) {
        hasMidiInput = true;
        atomPorts.insert(atomPorts.begin(), std::move(atom));
      } else {
        atomPorts.push_back(std::move(atom));
      }
    } else {
      // A port of any other kind is connected to null.
      lilv_instance_connect_port(instance, p, nullptr);
    }
  }
  lilv_node_free(supports);
  lilv_node_free(midiEvent);
  for (AtomPort& atom : atomPorts) {
    resetSequence(atom.buffer, atom.input);
    lilv_instance_connect_port(instance, atom.port, atom.buffer.data());
  }
  // Outputs past the first two run into scratch buffers that the test never reads.
  for (size_t k = 2; k < audioOutputs.size(); ++k) {
    extraOutputs.emplace_back(static_cast<size_t>(maxBlock), 0.0f);
    lilv_instance_connect_port(instance, audioOutputs[k], extraOutputs.back().data());
  }
  // Checked after instantiation; returning here leaves the instance to the destructor, which
  // deactivates and frees it.
  if (audioOutputs.empty()) {
    error = path + ": the plug-in has no audio output";
    return false;
  }
  lilv_instance_activate(instance);
  return true;
}

void Lv2AudioPathDriver::resetSequence(std::vector<uint64_t>& buffer, bool input) {
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
  if (input) {
    sequence->atom.type = sequenceType;
    // An empty sequence: its size covers only the body header, unit and pad.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = frameTime;
    sequence->body.pad = 0;
  } else {
    // An output gets the room it may fill.
    sequence->atom.type = chunkType;
    // The size counts the room after the atom header: 65536 bytes minus the 8-byte LV2_Atom gives
    // 65528.
    sequence->atom.size = static_cast<uint32_t>(buffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
  }
}

void Lv2AudioPathDriver::prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) {
  // Plain writes into the connected control values; the plug-in reads them at its next run.
  for (const ParameterChange& change : changes) controlValues[static_cast<size_t>(change.index)] = change.value;
  if (!hasMidiInput) return;
  std::vector<uint64_t>& buffer = atomPorts.front().buffer;
  resetSequence(buffer, true);
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
  for (const MidiMessage& note : notes) {
    // Each event is a 16-byte header plus 3 MIDI bytes, padded to a multiple of 8: 19 rounds up to
    // 24 bytes.
    const uint32_t size = lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3);
    // The next event starts where the sequence's current size ends, counted from the body.
    auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&sequence->body) + sequence->atom.size);
    std::memset(event, 0, size);
    event->time.frames = note.deltaFrames;
    event->body.size = 3;
    event->body.type = midiType;
    auto* bytes = reinterpret_cast<uint8_t*>(event + 1);
    bytes[0] = note.status;
    bytes[1] = note.data1;
    bytes[2] = note.data2;
    sequence->atom.size += size;
  }
}

void Lv2AudioPathDriver::process(float* left, float* right, int32_t frames) {
  // Outputs get their room back each block, as a host resets them.
  for (size_t k = hasMidiInput ? 1 : 0; k < atomPorts.size(); ++k)
    resetSequence(atomPorts[k].buffer, atomPorts[k].input);
  // The caller's channels are reconnected each block because they may be different buffers on each
  // call.
  lilv_instance_connect_port(instance, audioOutputs[0], left);
  if (audioOutputs.size() > 1) lilv_instance_connect_port(instance, audioOutputs[1], right);
  lilv_instance_run(instance, static_cast<uint32_t>(frames));
  // A mono plug-in's single output is copied into the right channel.
  if (audioOutputs.size() == 1)
    for (int32_t i = 0; i < frames; ++i) right[i] = left[i];
  // The notes were handed over; the next block starts empty.
  if (hasMidiInput) resetSequence(atomPorts.front().buffer, true);
}
