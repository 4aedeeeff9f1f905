// drumrender's command line: what each option sets, its defaults and
// limits, and the parser that checks them together (a kit has other
// defaults than a render).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "WavWriter.h"

struct RenderOptions {
  // One --set: a parameter by index, or (LV2) a control port by symbol.
  struct Setting {
    int index = -1;
    std::string symbol;
    float value = 0.0f;
  };

  std::string plugin;
  std::string midi;
  std::string out = "out.wav";
  int rate = 44100;
  int block = 512;
  std::optional<int> program;
  std::string chunk;
  std::string saveChunk;
  std::string preset;
  std::vector<Setting> settings;
  double tail = 2.0;
  double maxLength = 3600.0;
  WavWriter::SampleFormat format = WavWriter::SampleFormat::pcm16;
  std::string bitsText = "16";
  double gainDb = 0.0;
  std::optional<double> normalize;  // the peak level in dBFS
  // --kit: the folder, the velocity layers.
  std::string kit;
  std::vector<int> layers = {32, 64, 96, 127};
  // --stems: the folder of the mix and one file per voice (and return).
  std::string stems;
  // The kit setup: --output, --choke and --note per voice (from 1; later
  // ones win), --channel; unset where not given.
  struct VoiceSetting {
    int voice = 0;
    int value = 0;
  };
  std::vector<VoiceSetting> outputs;  // KitSetup::kMain or kOwn
  std::vector<VoiceSetting> chokes;
  std::vector<VoiceSetting> notes;
  std::optional<int> channel;
  bool setsKit() const { return !outputs.empty() || !chokes.empty() || !notes.empty() || channel.has_value(); }
  bool putsAVoiceApart() const;
  /// A voice setting as the option takes it ("3=own", "2=1").
  static std::string settingText(const std::string& option, const VoiceSetting& setting);
  // Options given on the command line (a kit has other defaults).
  std::set<std::string> given;

  // The longest render --max-length allows (a day).
  static constexpr double kLongestMaxLength = 86400.0;
  // A kit's samples: how long at most by default, and at the most.
  static constexpr double kKitMaxLength = 10.0;
  static constexpr double kLongestKitSample = 60.0;
  // Where --normalize puts the peak: just below full scale, with room for a
  // converter's overshoot between samples.
  static constexpr double kDefaultNormalizeLevel = -0.3;

  static const char* const kUsage;

  /// Parses the command line into `options`; an empty result means success
  /// (`help` set when the usage was asked for), otherwise the message to
  /// print with the usage.
  static std::string parse(int argc, char** argv, RenderOptions& options, bool& help);
};
