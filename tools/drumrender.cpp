// drumrender: plays a Standard MIDI File (or a built-in four-bar demo
// pattern) through a VST 2.4, VST3, CLAP or LV2 instrument in blocks and
// writes a WAV file. Every event lands at its exact frame inside its block.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DemoPattern.h"
#include "InstrumentCatalogue.h"
#include "InstrumentHostFactory.h"
#include "KitExporter.h"
#include "KitNames.h"
#include "KitStateBytes.h"
#include "Lv2Instrument.h"
#include "MidiSchedule.h"
#include "NoteRenderer.h"
#include "NoteSampler.h"
#include "PluginStateFile.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "StagedFile.h"
#include "StemRender.h"
#include "ToolMain.h"
#include "WavWriter.h"

namespace {

// The exit status of a render written, but not at the level asked for.
constexpr int kNotAsAsked = 3;

int fail(const std::string& message) {
  std::fprintf(stderr, "drumrender: %s\n", message.c_str());
  return 1;
}

// The whole file or, on failure, the file as it was.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  return StagedFile::writeFile(path, std::string(bytes.begin(), bytes.end()), error);
}

std::string decibels(double level) {
  if (level <= 0.0) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f dBFS", 20.0 * std::log10(level));
  return text;
}

// What an instance of the instrument renders, which decides where its
// voices play: a render as the kit setup says; the mix of --stems, every
// voice and the return on the main pair; the stems, each on a pair of its
// own; single notes (a kit's samples, the notes a silent render could
// play), every voice on the main pair heard on every channel.
enum class Purpose { render, mix, stems, notes };

// The kit setup options on a loaded instrument (after its state and
// preset, which may hold a setup of their own). False with error set.
bool applyKitOptions(const RenderOptions& options, InstrumentHost& host, std::string& error) {
  if (!options.setsKit()) return true;
  const InstrumentDescription* description = host.kitDescription();
  if (!description) {
    error =
        "--output, --choke, --note and --channel set the kit setup of this project's instruments in their VST3, "
        "CLAP and LV2 editions; " +
        options.plugin + " keeps none (" + host.format() + ")";
    return false;
  }
  KitSetup::Values values{};
  if (!host.kitSetup(values, error)) return false;
  const auto take = [&](const char* option, const std::vector<RenderOptions::VoiceSetting>& settings, int* field) {
    for (const RenderOptions::VoiceSetting& setting : settings) {
      if (setting.voice > description->voices) {
        error = std::string(option) + " " + RenderOptions::settingText(option, setting) + ": " + description->name +
                " has " + std::to_string(description->voices) + " voices";
        return false;
      }
      field[setting.voice - 1] = setting.value;
    }
    return true;
  };
  if (!options.notes.empty() && !description->voiceNotes) {
    error = std::string("--note: ") + description->name +
            "'s voices answer the notes their Note parameters choose (--set \"Voice 1 Note=0.6\" plays voice 1 " +
            "on note 60); its kit setup holds no notes";
    return false;
  }
  if (!take("--output", options.outputs, values.output) || !take("--choke", options.chokes, values.choke) ||
      !take("--note", options.notes, values.note))
    return false;
  if (options.channel) values.channel = *options.channel;
  return host.setKitSetup(values, error);
}

// Every voice (and the return) on the main pair or each on its own, and
// for single notes every channel heard, as `purpose` asks; the rest of the
// setup as it is. False with error set.
bool place(Purpose purpose, InstrumentHost& host, std::string& error) {
  if (purpose == Purpose::render) return true;
  const InstrumentDescription* description = host.kitDescription();
  // A plug-in without a setup has every voice on its one pair.
  if (!description) {
    if (purpose != Purpose::stems) return true;
    error = host.name() + " has no kit setup to give each voice an output of its own";
    return false;
  }
  KitSetup::Values values{};
  if (!host.kitSetup(values, error)) return false;
  KitSetup::Values placed = values;
  const int output = purpose == Purpose::stems ? KitSetup::kOwn : KitSetup::kMain;
  for (int v = 0; v < description->voices; ++v) placed.output[v] = output;
  if (description->returnName) placed.returnOutput = output;
  if (purpose == Purpose::notes) placed.channel = 0;
  if (std::equal(placed.output, placed.output + description->voices, values.output) &&
      placed.returnOutput == values.returnOutput && placed.channel == values.channel)
    return true;
  return host.setKitSetup(placed, error);
}

// A VST3 or CLAP state of one of our instruments (its chunk, then the kit
// setup's record) cut to the chunk, for a plug-in that keeps no setup (the
// VST 2.4 editions take the chunk). False, bytes untouched, for any other.
bool withoutKitSetup(std::vector<uint8_t>& bytes) {
  if (FxFile::looksLikeOne(bytes)) return false;
  for (const InstrumentDescription* description : InstrumentCatalogue::all()) {
    KitSetup::Values values{};
    std::string ignored;
    if (bytes.size() == static_cast<size_t>(description->stateBytes) ||
        !KitStateBytes::read(*description, bytes, values, ignored))
      continue;
    bytes.resize(static_cast<size_t>(description->stateBytes));
    return true;
  }
  return false;
}

// Prepares a loaded instrument as the command line says: program, state
// (a raw chunk, or where the format reads them a preset or bank file),
// named preset, settings by index or (where the format finds them so) by
// name, the kit setup, and (with save) the saved state. False with error
// set.
bool setUp(const RenderOptions& options, InstrumentHost& host, bool save, std::string& error) {
  const std::string format = host.format();
  const std::string kind = "a " + format + " plug-in";
  if (options.program && !host.setProgram(*options.program, error)) return false;
  if (!options.chunk.empty()) {
    std::vector<uint8_t> bytes;
    if (!PluginStateFile::read(options.chunk, bytes, error)) return false;
    if (!host.kitDescription() && withoutKitSetup(bytes) && save) {
      std::fprintf(stderr,
                   "drumrender: warning: %s: the chunk is loaded, the kit setup after it left behind (%s is %s, "
                   "which keeps none)\n",
                   options.chunk.c_str(), options.plugin.c_str(), kind.c_str());
    }
    if (host.readsPresetFiles()) {
      if (!host.loadStateFile(options.chunk, bytes, options.program.has_value(), error)) return false;
    } else if (FxFile::looksLikeOne(bytes)) {
      error = options.chunk + ": a preset or bank file is read into VST 2.4 plug-ins; give " + kind +
              " the raw chunk (--save-chunk NAME.chunk)";
      return false;
    } else if (!host.setState(bytes, error)) {
      return false;
    }
  }
  if (!options.preset.empty()) {
    if (!host.hasNamedPresets()) {
      error = "--preset applies to LV2 plug-ins; " + options.plugin + " is " + kind;
      return false;
    }
    if (!host.applyPreset(options.preset, error)) return false;
  }
  for (const RenderOptions::Setting& setting : options.settings) {
    if (!setting.symbol.empty() && !host.findsParametersByName()) {
      error = "--set " + setting.symbol + ": " + kind + "'s parameters are set by index";
      return false;
    }
    const int32_t index = setting.symbol.empty() ? setting.index : host.parameterIndex(setting.symbol);
    if (index < 0) {
      error = options.plugin + " has no parameter \"" + setting.symbol + "\"";
      return false;
    }
    if (index >= host.parameterCount()) {
      error = "parameter " + std::to_string(index) + " does not exist (the plug-in has " +
              std::to_string(host.parameterCount()) + ")";
      return false;
    }
    host.setParameter(index, setting.value);
  }
  if (!applyKitOptions(options, host, error)) return false;
  if (save && !options.saveChunk.empty()) {
    std::vector<uint8_t> bytes;
    if (host.readsPresetFiles()) {
      if (!host.saveStateFile(options.saveChunk, bytes, error)) return false;
    } else if (PluginStateFile::formFor(options.saveChunk) != PluginStateFile::Form::rawChunk) {
      error = options.saveChunk + ": preset and bank files are VST 2.4's; a " + format +
              " plug-in's state is saved as the raw chunk";
      return false;
    } else if (!host.getState(bytes, error)) {
      return false;
    }
    if (!writeFile(options.saveChunk, bytes, error)) return false;
  }
  return true;
}

// Opens the instrument --plugin names through the host of its format
// (tools/hosts), prepares it as the command line says and places its
// voices' outputs. Null with error set.
std::unique_ptr<InstrumentHost> openInstrument(const RenderOptions& options, bool save, Purpose purpose,
                                               std::string& error) {
  using Kind = InstrumentHostFactory::Kind;
  // A VST3 bundle or a CLAP file by its name; otherwise a folder or URI
  // is LV2 and anything else a VST 2.4 library, whose loader names what
  // is wrong with a file that is none.
  Kind kind = Kind::vst2;
  std::string unknown;
  const bool named = InstrumentHostFactory::kindOf(options.plugin, kind, unknown);
  if (!named || (kind != Kind::vst3 && kind != Kind::clap))
    kind = Lv2Instrument::namesLv2(options.plugin) ? Kind::lv2 : Kind::vst2;
  std::unique_ptr<InstrumentHost> host = InstrumentHostFactory::create(kind, error);
  if (!host) {
    error = options.plugin + ": " + error;
    return nullptr;
  }
  if (!host->keepsChunks() && (options.program || !options.chunk.empty() || !options.saveChunk.empty())) {
    error = options.plugin + ": an " + host->format() + " plug-in has no programs or chunks; use --preset " +
            "(chunk2lv2 turns a saved chunk into a preset)";
    return nullptr;
  }
  // Voices on outputs of their own: of an LV2 bundle, the Multi plug-in.
  if (purpose == Purpose::stems || (purpose == Purpose::render && options.putsAVoiceApart())) host->preferMostOutputs();
  if (!host->load(options.plugin, options.rate, options.block, error)) return nullptr;
  if (!setUp(options, *host, save, error) || !place(purpose, *host, error)) return nullptr;
  return host;
}

// The demo an instrument plays: on the notes it answers, on the channel
// it hears.
DemoPattern demoFor(InstrumentHost& host) {
  std::vector<float> values;
  for (int32_t k = 0; k < host.parameterCount(); ++k) values.push_back(host.parameter(k));
  const InstrumentDescription* description = host.kitDescription();
  if (!description) description = InstrumentCatalogue::byIdentity(host.identity(), host.parameterCount());
  KitSetup::Values setup{};
  std::string ignored;
  const bool hasSetup = host.kitDescription() && host.kitSetup(setup, ignored);
  return DemoPattern(DemoPattern::notesFor(description, values, hasSetup ? &setup : nullptr), 120.0,
                     DemoPattern::channelFor(hasSetup ? setup.channel : 0));
}

// Single notes in fresh instances of the instrument, each set up as the
// command line says (the state is not saved again).
class HostNotes : public NoteRenderer {
 public:
  explicit HostNotes(const RenderOptions& toolOptions) : options(toolOptions) {}

  bool freshInstance(int program, std::string& error) override {
    endInstance();
    instrument = openInstrument(options, false, Purpose::notes, error);
    if (!instrument) return false;
    if (program >= 0 && program != instrument->program()) return instrument->setProgram(program, error);
    return true;
  }
  void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) override {
    instrument->render(events, left, right, frames);
  }
  void endInstance() override { instrument.reset(); }
  int32_t blockFrames() const override { return options.block; }
  int sampleRate() const override { return options.rate; }

 private:
  const RenderOptions& options;
  std::unique_ptr<InstrumentHost> instrument;
};

// A render that came out silent: which notes the music plays, which the
// plug-in answers (each note tried alone in a fresh instance).
void warnSilent(const RenderOptions& options, const std::string& file, const MidiSchedule& schedule, double peak) {
  std::vector<int> played;
  for (const ScheduledMidi& event : schedule.events()) {
    if ((event.status & 0xF0) == 0x90 && event.data2 != 0) played.push_back(event.data1 & 0x7F);
  }
  std::sort(played.begin(), played.end());
  played.erase(std::unique(played.begin(), played.end()), played.end());

  HostNotes notes(options);
  NoteSampler sampler(notes);
  std::vector<int> answered;
  std::string error;
  const bool probed = sampler.answeredNotes(-1, answered, error);
  std::vector<int> heard;
  std::set_intersection(played.begin(), played.end(), answered.begin(), answered.end(), std::back_inserter(heard));

  const std::string source = options.midi.empty() ? std::string("the demo") : options.midi;
  std::string why;
  if (played.empty()) {
    why = source + " plays no notes";
  } else if (probed && heard.empty()) {
    why = "no note " + source + " plays starts a voice (it plays " + KitNames::noteList(played) + ")";
  } else if (probed) {
    why = "though " + source + " plays notes that start voices (" + KitNames::noteList(heard) + ")";
  }
  std::string answers;
  if (!probed) {
    answers = "could not try the notes alone: " + error;
  } else if (answered.empty()) {
    answers = "the plug-in answers no note (each of 0 to 127 tried alone at velocity 127)";
  } else {
    answers = "the plug-in answers notes " + KitNames::noteList(answered);
  }
  if (options.putsAVoiceApart()) answers += " (voices set to their own outputs play apart from the main pair)";
  std::fprintf(stderr, "drumrender: warning: %s is silent (peak %s)%s%s; %s\n", file.c_str(), decibels(peak).c_str(),
               why.empty() ? "" : ": ", why.c_str(), answers.c_str());
}

// The settings a kit was made with, a line each.
std::string settingsText(const RenderOptions& options) {
  std::string text;
  const auto line = [&](const std::string& entry) { text += (text.empty() ? "" : "\n") + entry; };
  if (options.program) line("--program " + std::to_string(*options.program));
  if (!options.chunk.empty()) line("--chunk " + options.chunk);
  if (!options.preset.empty()) line("--preset " + options.preset);
  for (const RenderOptions::Setting& setting : options.settings) {
    // The shortest text that reads back as the same float.
    char value[32];
    for (int digits = 1; digits <= 9; ++digits) {
      std::snprintf(value, sizeof(value), "%.*g", digits, setting.value);
      if (std::strtof(value, nullptr) == setting.value) break;
    }
    line("--set " + (setting.symbol.empty() ? std::to_string(setting.index) : setting.symbol) + "=" + value);
  }
  for (const auto& [option, settings] : {std::pair{"--output", &options.outputs}, std::pair{"--choke", &options.chokes},
                                         std::pair{"--note", &options.notes}}) {
    for (const RenderOptions::VoiceSetting& setting : *settings)
      line(std::string(option) + " " + RenderOptions::settingText(option, setting));
  }
  if (options.channel) line("--channel " + std::to_string(*options.channel));
  char level[48];
  if (options.gainDb != 0.0) {
    std::snprintf(level, sizeof(level), "--gain %g", options.gainDb);
    line(level);
  }
  if (options.normalize) {
    std::snprintf(level, sizeof(level), "--normalize %g", *options.normalize);
    line(level);
  }
  return text;
}

// The time stamp of the kits' archive entries: SOURCE_DATE_EPOCH when set,
// so that an export can be made again byte for byte; else now.
int64_t archiveTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long value = std::strtoll(epoch, &end, 10);
    if (*epoch != 0 && *end == 0 && value >= 0) return value;
  }
  return static_cast<int64_t>(std::time(nullptr));
}

// drumrender --kit DIR: the plug-in's identity and programs from one
// instance, then the kits from fresh ones.
int exportKits(const RenderOptions& options) {
  KitExporter::Settings settings;
  settings.folder = options.kit;
  settings.details = settingsText(options);
  settings.velocities = options.layers;
  settings.maxFrames = static_cast<int64_t>(std::floor(options.maxLength * options.rate));
  settings.format = options.format;
  settings.formatText = options.format == WavWriter::SampleFormat::float32 ? "32-bit float" : options.bitsText + "-bit";
  settings.gainDb = options.gainDb;
  settings.normalize = options.normalize;
  settings.archiveTime = archiveTime();

  std::vector<KitExporter::Program> programs;
  std::string error;
  std::unique_ptr<InstrumentHost> instrument = openInstrument(options, true, Purpose::notes, error);
  if (!instrument) return fail(error);
  // The kit setup's choke groups by note: a note takes the group of the
  // first voice in a group that answers it.
  if (const InstrumentDescription* description = instrument->kitDescription()) {
    KitSetup::Values setup{};
    if (!instrument->kitSetup(setup, error)) return fail(error);
    for (int v = 0; v < description->voices; ++v) {
      const int note =
          description->noteSlot >= 0
              ? description->voiceNote(v, instrument->parameter(v * description->slotsPerVoice + description->noteSlot))
              : setup.note[v];
      if (setup.choke[v] > 0 && note >= 0) settings.chokeGroups.emplace(note, setup.choke[v]);
    }
  }
  // The instrument's name, vendor and identity, and its programs by the
  // names it gives them (else by number), so that a kit's folders are
  // named as the programs are.
  settings.baseName = instrument->buildName();
  const std::string name = KitNames::printable(instrument->name());
  const std::string vendor = KitNames::printable(instrument->vendor());
  settings.source = (name.empty() ? settings.baseName : name) + (vendor.empty() ? "" : " by " + vendor) + " (" +
                    instrument->identityText() + ")";
  if (options.plugin != instrument->identity()) settings.source += ", " + options.plugin;
  if (options.program || instrument->programCount() <= 1) {
    const int32_t current = instrument->program();
    std::string programName = instrument->currentProgramName();
    if (programName.empty() && options.program) programName = instrument->programName(current);
    programs.push_back({options.program ? current : -1, programName});
  } else {
    for (int32_t program = 0; program < instrument->programCount(); ++program) {
      const std::string programName = instrument->programName(program);
      programs.push_back({program, programName.empty() ? "Program " + std::to_string(program) : programName});
    }
  }
  instrument.reset();
  HostNotes notes(options);
  KitExporter exporter(notes, settings);
  return exporter.run(programs);
}

std::string signedDecibels(double decibels) {
  char text[32];
  std::snprintf(text, sizeof(text), "%+.1f dB", decibels);
  return text;
}

// The summary line of a file written: length, format, peak and RMS, the
// level applied, what was clipped or not finite. A stem (followsMix) takes
// the gain --normalize found for the mix.
void printSummary(const RenderOptions& options, const std::string& file, int64_t total,
                  const RenderJob::Levels& written, double gainDb, bool belowSilence, int64_t nonFinite,
                  bool followsMix = false) {
  const bool pcm = options.format != WavWriter::SampleFormat::float32;
  const double rms = total > 0 ? std::sqrt(written.sumSquares / (2.0 * static_cast<double>(total))) : 0.0;
  std::string level;
  if (belowSilence) {
    level = ", not normalized";
  } else if (options.normalize) {
    char target[32];
    std::snprintf(target, sizeof(target), "%.1f dBFS", *options.normalize);
    level = followsMix ? ", gain " + signedDecibels(gainDb) + " (the mix's, normalized to " + target + ")"
                       : ", normalized to " + std::string(target) + " (gain " + signedDecibels(gainDb) + ")";
  } else if (options.gainDb != 0.0) {
    level = ", gain " + signedDecibels(options.gainDb);
  }
  std::string clipped;
  if (written.overFullScale > 0 && pcm) clipped = ", " + std::to_string(written.overFullScale) + " samples clipped";
  if (nonFinite > 0) clipped += ", " + std::to_string(nonFinite) + " non-finite samples (written as 0)";
  std::printf("%s: %.2f s (%lld frames at %d Hz, %s%s), peak %.4f (%s), RMS %.4f (%s)%s%s\n", file.c_str(),
              static_cast<double>(total) / options.rate, static_cast<long long>(total), options.rate,
              options.bitsText.c_str(), pcm ? "-bit" : "", written.peak, decibels(written.peak).c_str(), rms,
              decibels(rms).c_str(), level.c_str(), clipped.c_str());
  std::fflush(stdout);
}

// The failure of a render with NaN or infinite samples in `file`.
int failNonFinite(const RenderOptions& options, const std::string& file, int64_t nonFinite, int64_t firstNonFinite) {
  char at[64];
  std::snprintf(at, sizeof(at), "frame %lld (%.3f s)", static_cast<long long>(firstNonFinite),
                static_cast<double>(firstNonFinite) / options.rate);
  return fail(options.plugin + ": the plug-in output " + std::to_string(nonFinite) +
              " non-finite samples (NaN or infinite), the first at " + at + "; " + file + " holds them as 0");
}

// The warning of a 16- or 24-bit file whose samples passed full scale.
void warnClipped(const RenderOptions& options, const std::string& file, const RenderJob::Levels& written,
                 double gainDb) {
  if (written.overFullScale == 0 || options.format == WavWriter::SampleFormat::float32) return;
  // The gain that puts the peak where --normalize would.
  const double room =
      std::floor(10.0 * (RenderOptions::kDefaultNormalizeLevel - 20.0 * std::log10(written.peak))) / 10.0;
  char advice[160];
  std::snprintf(advice, sizeof(advice), "--normalize brings the peak to %.1f dBFS (or --gain %.1f)",
                RenderOptions::kDefaultNormalizeLevel, gainDb + room);
  std::fprintf(stderr,
               "drumrender: warning: %s: %lld samples clipped at full scale (the mix peaks at %+.1f dBFS); %s\n",
               file.c_str(), static_cast<long long>(written.overFullScale), 20.0 * std::log10(written.peak), advice);
}

// The message of a --normalize that left a render below the silence line
// as it was; the exit status that says so.
int notNormalized(const std::string& file, double renderedPeak) {
  std::fprintf(stderr,
               "drumrender: %s: not normalized: the render peaks at %s, below the silence line (-90 dBFS); "
               "written at the level the plug-in made\n",
               file.c_str(), decibels(renderedPeak).c_str());
  return kNotAsAsked;
}

// drumrender --stems DIR: the mix from `mix` (every voice on its main
// pair), the stems from a second instance set up alike with every voice
// and the return on its own pair.
int renderStems(const RenderOptions& options, std::unique_ptr<InstrumentHost> mix, MidiSchedule& schedule,
                int64_t total) {
  const InstrumentDescription* description = mix->kitDescription();
  if (!description) {
    return fail("--stems: " + options.plugin + " has one stereo output (" + mix->format() +
                "); the VST3, CLAP and LV2 editions of this project's instruments have one per voice");
  }
  std::string error;
  StemRender stems(options);
  if (!stems.claim(error)) return fail(error);
  std::unique_ptr<InstrumentHost> apart = openInstrument(options, false, Purpose::stems, error);
  if (!apart) return fail(error);
  if (apart->outputPairs() != description->outputPairs()) {
    return fail("--stems: " + options.plugin + " offers " + std::to_string(apart->outputPairs()) + " output pairs, " +
                description->name + " has " + std::to_string(description->outputPairs()) +
                " (the main pair, one per voice" + (description->returnName ? ", the return's)" : ")"));
  }
  std::vector<std::string> files;
  for (int32_t pair = 1; pair < description->outputPairs(); ++pair)
    files.push_back(StemRender::fileOf(*description, pair));
  if (!stems.render(*mix, *apart, files, schedule, total, error)) return fail(error);
  mix.reset();
  apart.reset();
  if (!stems.write(error)) return fail(error);

  const std::string folder = options.stems + (options.stems.back() == '/' ? "" : "/");
  for (const StemRender::Stem& stem : stems.stems())
    printSummary(options, folder + stem.file, total, stem.written, stems.gainDb(), stems.belowSilence(), stem.nonFinite,
                 stem.pair > 0);
  for (const StemRender::Stem& stem : stems.stems())
    if (stem.nonFinite > 0) return failNonFinite(options, folder + stem.file, stem.nonFinite, stem.firstNonFinite);
  for (const StemRender::Stem& stem : stems.stems())
    warnClipped(options, folder + stem.file, stem.written, stems.gainDb());
  const StemRender::Stem& mixed = stems.stems().front();
  if (mixed.renderedPeak < NoteSampler::kAudible)
    warnSilent(options, folder + mixed.file, schedule, mixed.renderedPeak);
  if (stems.belowSilence()) return notNormalized(folder + mixed.file, mixed.renderedPeak);
  return 0;
}

int run(int argc, char** argv) {
  RenderOptions options;
  bool help = false;
  if (const std::string problem = RenderOptions::parse(argc, argv, options, help); !problem.empty()) {
    std::fprintf(stderr, "drumrender: %s\n%s", problem.c_str(), RenderOptions::kUsage);
    return 2;
  }
  if (help) {
    std::fputs(RenderOptions::kUsage, stdout);
    return 0;
  }
  if (!options.kit.empty()) return exportKits(options);

  // The instrument through the host of its format (for --stems, the mix's
  // instance: every voice on the main pair).
  std::string error;
  std::unique_ptr<InstrumentHost> instrument =
      openInstrument(options, true, options.stems.empty() ? Purpose::render : Purpose::mix, error);
  if (!instrument) return fail(error);

  MidiSchedule schedule;
  if (!options.midi.empty()) {
    if (!schedule.loadFile(options.midi, static_cast<uint32_t>(options.rate), error)) return fail(error);
  } else {
    const DemoPattern pattern = demoFor(*instrument);
    schedule.setEvents(pattern.events(options.rate), pattern.endFrame(options.rate));
  }
  // Checked before anything is written; all three fit int64_t with room.
  const auto tailFrames = static_cast<int64_t>(std::ceil(options.tail * options.rate));
  const auto longestFrames = static_cast<int64_t>(std::floor(options.maxLength * options.rate));
  if (schedule.endFrame() > longestFrames - tailFrames) {
    const std::string source = options.midi.empty() ? std::string("the demo") : options.midi;
    char length[64] = "beyond any length a render takes";
    if (schedule.endFrame() < INT64_MAX - tailFrames) {
      std::snprintf(length, sizeof(length), "%.2f s with the tail",
                    static_cast<double>(schedule.endFrame() + tailFrames) / options.rate);
    }
    char limit[32];
    std::snprintf(limit, sizeof(limit), "%g", options.maxLength);
    return fail(source + ": the render would last " + length + ", more than --max-length " + limit + " s");
  }
  const int64_t total = schedule.endFrame() + tailFrames;
  if (!options.stems.empty()) return renderStems(options, std::move(instrument), schedule, total);

  RenderJob::Result result;
  if (!RenderJob::run(options, *instrument, schedule, total, result, error)) return fail(error);
  instrument.reset();
  printSummary(options, options.out, total, result.written, result.gainDb, result.belowSilence, result.nonFinite);
  if (result.nonFinite > 0) return failNonFinite(options, options.out, result.nonFinite, result.firstNonFinite);
  warnClipped(options, options.out, result.written, result.gainDb);
  if (result.renderedPeak < NoteSampler::kAudible) warnSilent(options, options.out, schedule, result.renderedPeak);
  if (result.belowSilence) return notNormalized(options.out, result.renderedPeak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runTool("drumrender", run, argc, argv);
}
