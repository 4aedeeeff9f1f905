/*
 * Turns an InstrumentDescription into the Lv2PluginData of a bundle. describePlugin names the
 * plug-in; the Multi variant gets its own URI, name and data file but the same binary. It then
 * lists the control ports in port order: one per parameter from voiceControls, then the kit
 * setup's ports from setupControls in the order Lv2SetupPorts gives them. Multi also lists its
 * extra stereo pairs, and an instrument with several programs gets a preset for each.
 */
#include "Lv2Description.h"

#include <cctype>

#include "KitSetup.h"
#include "Lv2PortLayout.h"
#include "Lv2SetupPorts.h"

namespace {

// Labels are indexed by the stored value, with 0 meaning no group, so kChokeGroups + 1 labels
// cover every value from 0 to kChokeGroups.
constexpr const char* kChokeGroupNames[KitSetup::kChokeGroups + 1] = {"None", "Group 1", "Group 2", "Group 3",
                                                                      "Group 4"};
constexpr const char* kChannelNames[KitSetup::kChannels + 1] = {"Omni", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                                "9",    "10", "11", "12", "13", "14", "15", "16"};

// "Soft" -> "soft", "DEFAULT" -> "default".
std::string lowerCase(const std::string& text) {
  std::string out;
  // The cast to unsigned char keeps tolower defined for bytes above 127, which a signed char would
  // pass as negative.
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
    // Voices count from 1: with 8 slots per voice, parameter 19 falls in voice 19 / 8 + 1 = 3 and
    // gets v3_ followed by its slot's symbol.
    port.symbol.append(std::to_string(index / description.slotsPerVoice + 1)).append("_").append(slot.symbol);
    port.name = description.parameterTitle(index);
    port.defaultValue = description.defaults[index];
    port.automatable = slot.automatable;
    port.choices.assign(slot.choices, slot.choices + slot.choiceCount);
    controls.push_back(port);
  }
  return controls;
}

std::vector<Lv2ControlPort> setupControls(const InstrumentDescription& description, bool multi) {
  const Lv2SetupPorts ports(description, multi);
  // A null returnName becomes an empty string, since a std::string cannot be built from a null
  // pointer.
  const std::string returnName = description.returnName ? description.returnName : "";
  std::vector<Lv2ControlPort> controls;
  for (int k = 0; k < ports.count(); ++k) {
    const Lv2SetupPorts::Port which = ports.at(k);
    const std::string voice = std::to_string(which.voice + 1);
    Lv2ControlPort port;
    port.automatable = false;
    port.integer = true;
    port.minimum = static_cast<float>(Lv2SetupPorts::minimum(which));
    port.maximum = static_cast<float>(Lv2SetupPorts::maximum(which));
    switch (which.kind) {
      case Lv2SetupPorts::kChannel:
        port.symbol = "midi_channel";
        port.name = "MIDI Channel";
        for (int c = 0; c <= KitSetup::kChannels; ++c)
          port.choices.push_back({kChannelNames[c], static_cast<float>(c)});
        break;
      case Lv2SetupPorts::kChoke:
        port.symbol = "v" + voice + "_choke";
        port.name = "Voice " + voice + " Choke";
        for (int g = 0; g <= KitSetup::kChokeGroups; ++g)
          port.choices.push_back({kChokeGroupNames[g], static_cast<float>(g)});
        break;
      case Lv2SetupPorts::kNote:
        port.symbol = "v" + voice + "_midi_note";
        port.name = "Voice " + voice + " MIDI Note";
        port.defaultValue = static_cast<float>(description.voiceNotes[which.voice]);
        break;
      case Lv2SetupPorts::kOutput:
      case Lv2SetupPorts::kReturnOutput:
        port.symbol = which.kind == Lv2SetupPorts::kOutput ? "v" + voice + "_output" : "return_output";
        // The return's port is labelled with returnName and a voice's with Voice and its number;
        // both offer Main as 0 and Own as 1.
        port.name = (which.kind == Lv2SetupPorts::kOutput ? "Voice " + voice : returnName) + " Output";
        port.choices = {{"Main", 0.0f}, {"Own", 1.0f}};
        break;
    }
    controls.push_back(port);
  }
  return controls;
}

Lv2PluginData describePlugin(const InstrumentDescription& description, const std::string& binary,
                             const std::string& uiBinary, bool multi) {
  Lv2PluginData plugin;
  plugin.uri = multi ? lv2ports::multiUri(description.uri) : description.uri;
  plugin.name = multi ? lv2ports::multiName(description.name) : description.name;
  plugin.binary = binary;
  plugin.dataFile = std::string(description.name) + (multi ? "_multi.ttl" : ".ttl");
  if (!uiBinary.empty()) plugin.ui = {description.uiUri, uiBinary, std::string(description.name) + "_ui.ttl"};
  plugin.controls = voiceControls(description);
  const std::vector<Lv2ControlPort> setup = setupControls(description, multi);
  // Setup ports follow the parameter ports, the order their indices take after
  // lv2ports::kFirstControl.
  plugin.controls.insert(plugin.controls.end(), setup.begin(), setup.end());
  if (multi)
    for (int32_t p = 1; p < description.outputPairs(); ++p) {
      // p starts at 1, past the main pair: with outputPairs() of 5 and 3 voices, p runs from 1 to
      // 4 and yields v1, v2, v3 and return.
      const bool voice = p <= description.voices;
      plugin.pairs.push_back({voice ? "v" + std::to_string(p) : "return", description.pairName(p)});
    }
  // With programs to choose, every factory program is a preset of its own.
  if (description.programCount > 1)
    for (int32_t p = 0; p < description.programCount; ++p) {
      Lv2Preset preset;
      preset.label = description.programName(p);
      const std::string slug = lowerCase(preset.label);
      // Presets sit under the instrument's own URI even for Multi; the label Soft gives slug soft,
      // URI <uri>/presets/soft and file soft.ttl.
      preset.uri = std::string(description.uri) + "/presets/" + slug;
      preset.fileName = slug + ".ttl";
      const float* values = description.programValues(p);
      preset.values.assign(values, values + description.parameterCount());
      plugin.presets.push_back(preset);
    }
  return plugin;
}
