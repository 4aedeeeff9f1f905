// A small LV2 host for tools and tests, on Debian's lilv: loads an LV2
// instrument by plug-in URI (found on LV2_PATH) or by bundle folder,
// instantiates it with urid:map (and the options feature telling its block
// length), applies presets and control values, and renders blocks with
// their MIDI events placed at their frames.
#pragma once

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MidiMessage.h"
#include "UridMap.h"

class Lv2Instrument {
 public:
  Lv2Instrument();
  ~Lv2Instrument();
  Lv2Instrument(const Lv2Instrument&) = delete;
  Lv2Instrument& operator=(const Lv2Instrument&) = delete;

  /// True when `text` names an LV2 plug-in rather than a library file: an
  /// existing folder (a bundle) or a URI ("scheme:...", no such file).
  static bool namesLv2(const std::string& text);
  /// Hands `world` the folders of LV2_PATH as absolute paths, so that a
  /// relative one (LV2_PATH=dist/lv2) is found too (lilv takes only
  /// absolute ones), before lilv_world_load_all.
  static void setSearchPath(LilvWorld* world);

  /// Whether instantiation tells the plug-in its block length through the
  /// options feature (default true). Set before load().
  void setAnnounceBlockLength(bool announce) { announceBlockLength = announce; }
  /// Which plug-in of a bundle that holds several load() takes: the one
  /// with the fewest audio outputs (default: an instrument's stereo
  /// plug-in), or the one with the most (its Multi plug-in; then also in
  /// place of a plug-in named by URI). Set before load().
  void setPreferMostOutputs(bool most) { preferMost = most; }

  /// Loads and activates the plug-in `pluginOrBundle` (a URI or a bundle
  /// folder with one plug-in) at `sampleRate`, for blocks of up to
  /// `maxBlockFrames`. Also loads every bundle on LV2_PATH, so presets
  /// installed elsewhere are found. False with error set when it cannot.
  bool load(const std::string& pluginOrBundle, double sampleRate, int32_t maxBlockFrames, std::string& error);
  bool isLoaded() const { return instance != nullptr; }

  std::string uri() const;
  std::string name() const;
  int32_t audioOutputCount() const { return static_cast<int32_t>(audioOutputs.size()); }
  /// The name the plug-in gives audio output k ("Voice 1 Left").
  std::string audioOutputName(int32_t k) const;
  /// The URIs of the plug-ins in the same bundle, this one's included.
  std::vector<std::string> bundlePlugins() const;

  /// Control inputs in port order: "parameter k" is the k-th of them.
  int32_t controlCount() const { return static_cast<int32_t>(controls.size()); }
  const std::string& controlSymbol(int32_t k) const { return controls[static_cast<size_t>(k)].symbol; }
  /// The parameter with this port symbol, or -1.
  int32_t controlIndex(const std::string& symbol) const;
  float control(int32_t k) const { return controlValues[static_cast<size_t>(k)]; }
  /// Takes effect at the next render.
  void setControl(int32_t k, float value) { controlValues[static_cast<size_t>(k)] = value; }

  /// Sets the control values a preset holds (a preset of this plug-in,
  /// found in its bundle or on LV2_PATH). False with error set otherwise.
  bool applyPreset(const std::string& presetUri, std::string& error);
  /// URIs and labels of the presets lilv knows for this plug-in.
  std::vector<std::pair<std::string, std::string>> presets() const;

  /// Runs one block of `frames` frames with `events` (deltaFrames inside the
  /// block, sorted) into left and right (a mono plug-in's output goes to
  /// both). Blocks longer than the announced maximum run in pieces.
  void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames);
  /// The same into `channels`: a buffer for each of the first
  /// channelCount audio outputs (at least 2), in port order; outputs past
  /// them run into buffers of this host's.
  void render(const std::vector<MidiMessage>& events, float* const* channels, int32_t channelCount, int32_t frames);

 private:
  struct Control {
    uint32_t port;
    std::string symbol;
  };

  bool instantiate(double sampleRate, std::string& error);
  void runPiece(const std::vector<MidiMessage>& events, size_t& nextEvent, int32_t offset, float* const* channels,
                int32_t channelCount, int32_t frames);
  // Of the plug-ins of `chosen`'s bundle, the one with the most audio
  // outputs (or the fewest), the first listed among equals.
  const LilvPlugin* bundleChoice(const LilvPlugin* chosen, bool most) const;
  // Whether `preset` is a preset of this plug-in or of the one the caller
  // named (when this one was taken in its place).
  bool presetApplies(const std::string& preset) const;
  void writeSequence(const std::vector<MidiMessage>& events, size_t& nextEvent, int32_t offset, int32_t frames);

  bool announceBlockLength = true;
  bool preferMost = false;
  // The plug-in the caller named by URI, where another of its bundle was
  // taken in its place; its presets apply too.
  std::string namedUri;
  int32_t maxBlock = 0;
  UridMap urids;
  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  LilvInstance* instance = nullptr;

  std::vector<Control> controls;
  std::vector<float> controlValues;
  std::vector<uint32_t> audioOutputs;
  std::vector<float> controlOutputs;  // one per port, written by the plug-in
  std::vector<float> silence;         // audio inputs, if any
  std::vector<std::vector<float>> extraOutputs;
  // Atom ports: the event input the MIDI goes to, other inputs (empty) and
  // outputs (room for the plug-in), 8-byte aligned.
  uint32_t eventPort = UINT32_MAX;
  std::vector<uint64_t> eventBuffer;
  struct AtomPort {
    uint32_t port;
    bool input;
    std::vector<uint64_t> buffer;
  };
  std::vector<AtomPort> otherAtomPorts;
  // The features handed to the plug-in, alive as long as it is.
  int32_t optionBlock = 0;
  std::vector<LV2_Options_Option> options;
  LV2_Feature mapFeature{};
  LV2_Feature unmapFeature{};
  LV2_Feature optionsFeature{};
  LV2_Feature boundedFeature{};
  std::vector<const LV2_Feature*> features;
};
