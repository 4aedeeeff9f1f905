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
#include "Lv2Instrument.h"
#include "MidiSchedule.h"
#include "NoteRenderer.h"
#include "NoteSampler.h"
#include "PluginStateFile.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "StagedFile.h"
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

// Prepares a loaded instrument as the command line says: program, state
// (a raw chunk, or where the format reads them a preset or bank file),
// named preset, settings by index or (where the format finds them so) by
// name, and (with save) the saved state. False with error set.
bool setUp(const RenderOptions& options, InstrumentHost& host, bool save, std::string& error) {
  const std::string format = host.format();
  const std::string kind = "a " + format + " plug-in";
  if (options.program && !host.setProgram(*options.program, error)) return false;
  if (!options.chunk.empty()) {
    std::vector<uint8_t> bytes;
    if (!PluginStateFile::read(options.chunk, bytes, error)) return false;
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
// (tools/hosts) and prepares it as the command line says. Null with error
// set.
std::unique_ptr<InstrumentHost> openInstrument(const RenderOptions& options, bool save, std::string& error) {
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
  if (!host->load(options.plugin, options.rate, options.block, error)) return nullptr;
  if (!setUp(options, *host, save, error)) return nullptr;
  return host;
}

// The notes the demo plays on an instrument: those it answers.
std::vector<int> demoNotesFor(InstrumentHost& host) {
  std::vector<float> values;
  for (int32_t k = 0; k < host.parameterCount(); ++k) values.push_back(host.parameter(k));
  return DemoPattern::notesFor(InstrumentCatalogue::byIdentity(host.identity(), host.parameterCount()), values);
}

// Single notes in fresh instances of the instrument, each set up as the
// command line says (the state is not saved again).
class HostNotes : public NoteRenderer {
 public:
  explicit HostNotes(const RenderOptions& toolOptions) : options(toolOptions) {}

  bool freshInstance(int program, std::string& error) override {
    endInstance();
    instrument = openInstrument(options, false, error);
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
void warnSilent(const RenderOptions& options, const MidiSchedule& schedule, double peak) {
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
  std::fprintf(stderr, "drumrender: warning: %s is silent (peak %s)%s%s; %s\n", options.out.c_str(),
               decibels(peak).c_str(), why.empty() ? "" : ": ", why.c_str(), answers.c_str());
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
  std::unique_ptr<InstrumentHost> instrument = openInstrument(options, true, error);
  if (!instrument) return fail(error);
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

  // The instrument through the host of its format.
  std::string error;
  std::unique_ptr<InstrumentHost> instrument = openInstrument(options, true, error);
  if (!instrument) return fail(error);
  const std::vector<int> demoNotes = demoNotesFor(*instrument);

  MidiSchedule schedule;
  if (!options.midi.empty()) {
    if (!schedule.loadFile(options.midi, static_cast<uint32_t>(options.rate), error)) return fail(error);
  } else {
    const DemoPattern pattern(demoNotes);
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

  RenderJob::Result result;
  if (!RenderJob::run(options, *instrument, schedule, total, result, error)) return fail(error);
  instrument.reset();
  const double gainDb = result.gainDb;
  const bool twoPasses = options.normalize.has_value();
  const bool belowSilence = result.belowSilence;
  const double renderedPeak = result.renderedPeak;
  const RenderJob::Levels& written = result.written;
  const int64_t nonFinite = result.nonFinite;
  const int64_t firstNonFinite = result.firstNonFinite;

  const bool pcm = options.format != WavWriter::SampleFormat::float32;
  const double rms = total > 0 ? std::sqrt(written.sumSquares / (2.0 * static_cast<double>(total))) : 0.0;
  std::string level;
  if (belowSilence) {
    level = ", not normalized";
  } else if (twoPasses) {
    char target[32];
    std::snprintf(target, sizeof(target), "%.1f dBFS", *options.normalize);
    level = ", normalized to " + std::string(target) + " (gain " + signedDecibels(gainDb) + ")";
  } else if (options.gainDb != 0.0) {
    level = ", gain " + signedDecibels(options.gainDb);
  }
  std::string clipped;
  if (written.overFullScale > 0 && pcm) clipped = ", " + std::to_string(written.overFullScale) + " samples clipped";
  if (nonFinite > 0) clipped += ", " + std::to_string(nonFinite) + " non-finite samples (written as 0)";
  std::printf("%s: %.2f s (%lld frames at %d Hz, %s%s), peak %.4f (%s), RMS %.4f (%s)%s%s\n", options.out.c_str(),
              static_cast<double>(total) / options.rate, static_cast<long long>(total), options.rate,
              options.bitsText.c_str(), pcm ? "-bit" : "", written.peak, decibels(written.peak).c_str(), rms,
              decibels(rms).c_str(), level.c_str(), clipped.c_str());
  std::fflush(stdout);
  if (nonFinite > 0) {
    char at[64];
    std::snprintf(at, sizeof(at), "frame %lld (%.3f s)", static_cast<long long>(firstNonFinite),
                  static_cast<double>(firstNonFinite) / options.rate);
    return fail(options.plugin + ": the plug-in output " + std::to_string(nonFinite) +
                " non-finite samples (NaN or infinite), the first at " + at + "; " + options.out + " holds them as 0");
  }
  if (written.overFullScale > 0 && pcm) {
    // The gain that puts the peak where --normalize would.
    const double room =
        std::floor(10.0 * (RenderOptions::kDefaultNormalizeLevel - 20.0 * std::log10(written.peak))) / 10.0;
    char advice[160];
    std::snprintf(advice, sizeof(advice), "--normalize brings the peak to %.1f dBFS (or --gain %.1f)",
                  RenderOptions::kDefaultNormalizeLevel, gainDb + room);
    std::fprintf(
        stderr, "drumrender: warning: %s: %lld samples clipped at full scale (the mix peaks at %+.1f dBFS); %s\n",
        options.out.c_str(), static_cast<long long>(written.overFullScale), 20.0 * std::log10(written.peak), advice);
  }
  if (renderedPeak < NoteSampler::kAudible) warnSilent(options, schedule, renderedPeak);
  if (belowSilence) {
    std::fprintf(stderr,
                 "drumrender: %s: not normalized: the render peaks at %s, below the silence line (-90 dBFS); "
                 "written at the level the plug-in made\n",
                 options.out.c_str(), decibels(renderedPeak).c_str());
    return kNotAsAsked;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runTool("drumrender", run, argc, argv);
}
