/*
 * Turns drumrender's command line into a RenderOptions. parse reads argv in order, takes each
 * option's value either after '=' in the same word or from the next word, checks its range and
 * stores it. The setup options (--output, --choke, --note) go through voiceSetting, which appends
 * one VOICE=VALUE entry per use. After the last word come the checks between options and the
 * defaults for --kit. Each failure returns its message at once and leaves options partly filled;
 * an empty return means success or a request for help.
 */
#include "RenderOptions.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "CommandLineNumber.h"
#include "KitSetup.h"

// The ranges and defaults named here repeat the checks and constants parse uses, so a change to
// one needs the same change in the other.
const char* const RenderOptions::kUsage =
    "usage: drumrender --plugin PATH|BUNDLE|URI [options]\n"
    "Plays a MIDI file through an instrument (VST 2.4, VST3, CLAP or LV2) and\n"
    "writes a WAV file.\n"
    "  --plugin PATH        the plug-in (required): a VST 2.4 library, a VST3\n"
    "                       bundle (.vst3), a CLAP file (.clap), an LV2 bundle\n"
    "                       folder or an LV2 plug-in URI (on LV2_PATH)\n"
    "  --midi FILE          Standard MIDI File to play; without it, a four-bar\n"
    "                       demo pattern on the notes the plug-in answers\n"
    "  --out FILE.wav       output file (default out.wav)\n"
    "  --rate HZ            sample rate (default 44100)\n"
    "  --block N            frames per process call (default 512)\n"
    "  --program N          select program N before playing (VST 2.4, VST3, CLAP)\n"
    "  --chunk FILE         load a saved chunk, preset (.fxp) or bank (.fxb) file\n"
    "                       before playing (VST 2.4)\n"
    "  --save-chunk FILE    save the plug-in's state after the settings above:\n"
    "                       FILE.fxp the current program, FILE.fxb the bank, any\n"
    "                       other name the raw chunk (VST 2.4; chunk2lv2 turns\n"
    "                       each into LV2 presets)\n"
    "  --preset URI         apply an LV2 preset before playing (LV2)\n"
    "  --set INDEX=VALUE    set parameter INDEX to VALUE, from 0 to 1 (repeatable);\n"
    "                       an LV2 control also by port symbol (--set v1_pitch=0.3),\n"
    "                       a VST3 or CLAP parameter by its name or id\n"
    "                       (--set \"Voice 1 Pitch=0.3\")\n"
    "  --tail SECONDS       render this long after the last event (default 2)\n"
    "  --max-length SECONDS refuse a render longer than this, tail included\n"
    "                       (default 3600, at most 86400)\n"
    "  --bits 16|24|32f     sample format (default 16)\n"
    "  --kit DIR            export sample kits into DIR instead of a render: one\n"
    "                       sample per note the plug-in answers and velocity layer,\n"
    "                       as SFZ and Hydrogen kits (Brakkum2: a kit per program\n"
    "                       unless --program); --bits 24 and --max-length 10 by\n"
    "                       default (at most 60); DIR is made, or must be empty\n"
    "                       or hold only an earlier export\n"
    "  --layers V1,V2,...   a kit's velocity layers (default 32,64,96,127)\n"
    "  --stems DIR          write DIR/mix.wav (the mix, as without --stems, every\n"
    "                       voice in it) and one file per voice, DIR/voice1.wav\n"
    "                       and on (Brakkum2: DIR/reverb.wav, the reverb return),\n"
    "                       which add up to the mix (VST3, CLAP, LV2); DIR is\n"
    "                       made, or must be empty or hold only earlier stems\n"
    "  --output VOICE=main|own  the voice's output (VOICE from 1, repeatable):\n"
    "                       own takes it out of the main pair, so out of the\n"
    "                       render (VST3, CLAP, LV2 Multi; the kit setup)\n"
    "  --choke VOICE=GROUP  the voice's choke group, 1 to 4 (0: none); a voice\n"
    "                       that starts fades out the others of its group\n"
    "  --note VOICE=NOTE    the MIDI note (0 to 127) that starts the voice\n"
    "                       (TrommexFixed, Brakkum2; Trommex's voices answer\n"
    "                       their Note parameters)\n"
    "  --channel N          the MIDI channel the instrument hears, 1 to 16\n"
    "                       (0: every channel)\n"
    "                       A state (--chunk: VST3, CLAP) or a preset (--preset:\n"
    "                       LV2) may hold a setup; the four options change it\n"
    "  --gain DB            change the level of the mix by DB decibels\n"
    "  --normalize [DBFS]   bring the mix's peak to DBFS (default -0.3); the\n"
    "                       render waits in a temporary file beside the output;\n"
    "                       a render below -90 dBFS is written as it is, with\n"
    "                       exit status 3\n"
    "  --timeout SECONDS    give up on a plug-in call that takes longer\n"
    "                       (default 10, 0: no limit)\n"
    "MIDI files up to 64 MB and chunk files up to 64 KB are read; special files\n"
    "(FIFOs, devices) are refused. Output past 4 GB is written as RF64.\n";

namespace {

bool parseInt(const std::string& text, int low, int high, int& value) {
  return CommandLineNumber::whole(text, low, high, value);
}

bool parseDouble(const std::string& text, double low, double high, double& value) {
  return CommandLineNumber::decimal(text, low, high, value);
}

// VOICE=VALUE of the setup options: the voice from 1 to the most voices
// an instrument has, the value as `parseValue` reads it. The message on
// failure, else "".
template <class ParseValue>
std::string voiceSetting(const std::string& option, const std::string& text, const std::string& form,
                         const std::string& values, ParseValue&& parseValue,
                         std::vector<RenderOptions::VoiceSetting>& into) {
  // Splits at the first '=', so "--choke 2=3" gives voice 2 and the text "3" for parseValue; with
  // no '=' or a voice outside 1 to kMaxVoices, the message names the voice range.
  const size_t equals = text.find('=');
  RenderOptions::VoiceSetting setting;
  if (equals == std::string::npos || !parseInt(text.substr(0, equals), 1, KitSetup::kMaxVoices, setting.voice)) {
    return option + " needs " + form + " with VOICE from 1 to " + std::to_string(KitSetup::kMaxVoices) + " (got \"" +
           text + "\")";
  }
  // The value is only checked once the voice is good, and every use is appended, so giving the
  // same voice twice leaves two entries in order.
  if (!parseValue(text.substr(equals + 1), setting.value))
    return option + " needs " + form + " with " + values + " (got \"" + text + "\")";
  into.push_back(setting);
  return {};
}

}  // namespace

// Turns a setting back into its VOICE=VALUE text: {2, kOwn} under "--output" gives "2=own", and
// any other --output value gives "main"; under "--choke" {3, 4} gives "3=4".
std::string RenderOptions::settingText(const std::string& option, const VoiceSetting& setting) {
  const std::string value = option != "--output"              ? std::to_string(setting.value)
                            : setting.value == KitSetup::kOwn ? std::string("own")
                                                              : std::string("main");
  return std::to_string(setting.voice) + "=" + value;
}

// Looks at every --output entry, so "1=own" followed by "1=main" still counts as putting a voice
// apart.
bool RenderOptions::putsAVoiceApart() const {
  return std::any_of(outputs.begin(), outputs.end(), [](const VoiceSetting& s) { return s.value == KitSetup::kOwn; });
}

std::string RenderOptions::parse(int argc, char** argv, RenderOptions& options, bool& help) {
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasValue = false;
    // Only words starting with "--" are split, at the first '=': "--set=4=0.5" gives the name
    // "--set" and the value "4=0.5"; a single-dash word is never split.
    if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }
    // Help stops parsing at once: later words are not checked and the final checks (such as
    // --plugin being required) do not run.
    if (name == "-h" || name == "--help") {
      help = true;
      return {};
    }
    // The level is optional: a number after --normalize is its value.
    if (name == "--normalize") {
      double level = kDefaultNormalizeLevel;
      // The next word is tried with near-unbounded limits, so any number is taken as the level:
      // "--normalize -200" is refused by the range check below instead of becoming an unknown
      // option. A non-number such as "--out" stays unread and the level stays at
      // kDefaultNormalizeLevel.
      if (!hasValue && i + 1 < argc && parseDouble(argv[i + 1], -1e300, 1e300, level)) {
        value = argv[++i];
        hasValue = true;
      }
      if (hasValue && !parseDouble(value, -120.0, 0.0, level)) {
        return "--normalize takes a peak level from -120 to 0 dBFS (got \"" + value + "\")";
      }
      // The last --normalize wins; it is not recorded in `given`.
      options.normalize = level;
      continue;
    }
    // Names missing from this list are unknown options, so an option handled in the chain below
    // must also be listed here.
    static const char* const withValue[] = {
        "--plugin",     "--midi",   "--out",   "--rate",       "--block", "--program", "--chunk",
        "--save-chunk", "--set",    "--tail",  "--max-length", "--bits",  "--preset",  "--gain",
        "--kit",        "--layers", "--stems", "--output",     "--choke", "--note",    "--channel"};
    if (std::find_if(std::begin(withValue), std::end(withValue), [&](const char* n) { return name == n; }) ==
        std::end(withValue)) {
      return "unknown option " + name;
    }
    // The next word is taken whatever it is: "--out --rate" names the output file "--rate".
    if (!hasValue) {
      if (i + 1 >= argc) return name + " needs a value";
      value = argv[++i];
    }
    // Names are recorded even when repeated; a repeated scalar option overwrites the earlier
    // value, while --set, --output, --choke and --note append.
    options.given.insert(name);
    if (name == "--plugin") {
      options.plugin = value;
    } else if (name == "--midi") {
      options.midi = value;
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--rate") {
      if (!parseInt(value, 8000, 384000, options.rate)) return "--rate must be a whole number from 8000 to 384000";
    } else if (name == "--block") {
      if (!parseInt(value, 1, 65536, options.block)) return "--block must be a whole number from 1 to 65536";
    } else if (name == "--program") {
      int program = 0;
      if (!parseInt(value, 0, 1 << 20, program)) return "--program must be a program number (0 or more)";
      options.program = program;
    } else if (name == "--chunk") {
      options.chunk = value;
    } else if (name == "--save-chunk") {
      options.saveChunk = value;
    } else if (name == "--preset") {
      options.preset = value;
    } else if (name == "--set") {
      // With no '=' the target stays empty and the error below is returned before the value is
      // read.
      const size_t equals = value.find('=');
      Setting setting;
      double parameter = 0.0;
      const std::string target = equals == std::string::npos ? std::string() : value.substr(0, equals);
      // A target that starts with a digit is an index; any other is an LV2
      // port symbol or a VST3/CLAP parameter's name (which may hold spaces).
      const bool symbol = !target.empty() && !std::isdigit(static_cast<unsigned char>(target[0])) &&
                          std::none_of(target.begin(), target.end(),
                                       [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); });
      if (symbol) {
        setting.symbol = target;
      } else if (target.empty() || !parseInt(target, 0, 1 << 20, setting.index)) {
        return "--set needs INDEX=VALUE or SYMBOL=VALUE, e.g. --set 4=0.5 (got \"" + value + "\")";
      }
      // The plug-ins take values from 0 to 1; anything else (and NaN or an
      // infinity) has no meaning to them.
      if (!parseDouble(value.substr(equals + 1), 0.0, 1.0, parameter)) {
        return "--set needs a VALUE from 0 to 1 (got \"" + value + "\")";
      }
      setting.value = static_cast<float>(parameter + 0.0);  // -0 becomes 0
      options.settings.push_back(setting);
    } else if (name == "--tail") {
      if (!parseDouble(value, 0.0, 600.0, options.tail)) return "--tail must be a number of seconds from 0 to 600";
    } else if (name == "--max-length") {
      if (!parseDouble(value, 1.0, kLongestMaxLength, options.maxLength)) {
        return "--max-length must be a number of seconds from 1 to 86400";
      }
    } else if (name == "--kit") {
      // "--kit=" gives an empty value, which is refused here rather than meaning the current
      // folder.
      if (value.empty()) return "--kit needs a folder";
      options.kit = value;
    } else if (name == "--stems") {
      if (value.empty()) return "--stems needs a folder";
      options.stems = value;
    } else if (name == "--output") {
      // Only the exact lowercase words are accepted.
      const auto output = [](const std::string& text, int& to) {
        if (text != "main" && text != "own") return false;
        to = text == "own" ? KitSetup::kOwn : KitSetup::kMain;
        return true;
      };
      if (std::string problem = voiceSetting(name, value, "VOICE=main|own", "main or own", output, options.outputs);
          !problem.empty())
        return problem;
    } else if (name == "--choke") {
      // Group 0 means no choke group.
      const auto group = [](const std::string& text, int& to) { return parseInt(text, 0, KitSetup::kChokeGroups, to); };
      if (std::string problem =
              voiceSetting(name, value, "VOICE=GROUP", "GROUP from 0 (none) to 4", group, options.chokes);
          !problem.empty())
        return problem;
    } else if (name == "--note") {
      const auto note = [](const std::string& text, int& to) { return parseInt(text, 0, 127, to); };
      if (std::string problem = voiceSetting(name, value, "VOICE=NOTE", "NOTE from 0 to 127", note, options.notes);
          !problem.empty())
        return problem;
    } else if (name == "--channel") {
      int channel = 0;
      // 0 is accepted here and means every channel.
      if (!parseInt(value, 0, KitSetup::kChannels, channel))
        return "--channel must be a MIDI channel from 1 to 16, or 0 for every channel (got \"" + value + "\")";
      options.channel = channel;
    } else if (name == "--layers") {
      // A later --layers replaces an earlier one.
      options.layers.clear();
      // The loop runs while start is at most the size, so "32,64," also passes its empty last
      // piece to parseInt.
      for (size_t start = 0; start <= value.size();) {
        // A missing comma counts as one at the end, so the last piece ends at the end of the text.
        const size_t comma = std::min(value.find(',', start), value.size());
        int velocity = 0;
        if (!parseInt(value.substr(start, comma - start), 1, 127, velocity)) {
          return "--layers needs velocities from 1 to 127 with commas between, e.g. 1,64,127 (got \"" + value + "\")";
        }
        options.layers.push_back(velocity);
        start = comma + 1;
      }
      // Sorting and removing duplicates makes "96,32,32" the layers 32 and 96.
      std::sort(options.layers.begin(), options.layers.end());
      options.layers.erase(std::unique(options.layers.begin(), options.layers.end()), options.layers.end());
    } else if (name == "--gain") {
      if (!parseDouble(value, -120.0, 60.0, options.gainDb))
        return "--gain must be a number of decibels from -120 to 60";
    } else if (name == "--bits") {
      // The text is kept so the kit default below can replace it along with the format.
      options.bitsText = value;
      if (value == "16") {
        options.format = WavWriter::SampleFormat::pcm16;
      } else if (value == "24") {
        options.format = WavWriter::SampleFormat::pcm24;
      } else if (value == "32f") {
        options.format = WavWriter::SampleFormat::float32;
      } else {
        return "--bits must be 16, 24 or 32f";
      }
    }
  }
  // These checks run after every word is read, so the order of options on the command line does
  // not matter.
  if (options.plugin.empty()) return "--plugin is required";
  // Compares the value rather than `given`, so "--gain 0" together with --normalize passes.
  if (options.normalize && options.gainDb != 0.0) return "--gain and --normalize set the level both; give one";
  if (!options.stems.empty()) {
    if (!options.kit.empty()) return "--stems and --kit write a folder each; give one";
    // Uses `given`, so even "--out out.wav", the default name, is refused.
    if (options.given.count("--out")) return "--out has no meaning with --stems (the mix is written as DIR/mix.wav)";
  }
  // Without --kit, parsing ends here and the kit defaults below never apply.
  if (options.kit.empty()) {
    if (options.given.count("--layers")) return "--layers belongs to --kit";
    return {};
  }
  // Each of these is refused with --kit whatever its value.
  for (const char* other : {"--midi", "--out", "--tail"}) {
    if (options.given.count(other)) return std::string(other) + " has no meaning with --kit (it renders single notes)";
  }
  // A kit is 24-bit unless --bits was given, with bitsText changed to match.
  if (!options.given.count("--bits")) {
    options.format = WavWriter::SampleFormat::pcm24;
    options.bitsText = "24";
  }
  // The kit limit only applies to a value the user gave; without --max-length the kit default
  // replaces the render default.
  if (!options.given.count("--max-length")) {
    options.maxLength = kKitMaxLength;
  } else if (options.maxLength > kLongestKitSample) {
    return "--max-length for a kit is at most 60 s (a sample is held in memory)";
  }
  return {};
}
