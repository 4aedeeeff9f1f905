// drumrender: plays a Standard MIDI File (or a built-in four-bar demo
// pattern) through a VST 2.4 instrument in blocks and writes a WAV file.
// Every event lands at its exact frame inside its block.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DemoPattern.h"
#include "MidiSchedule.h"
#include "PluginHost.h"
#include "ToolMain.h"
#include "WavWriter.h"

namespace {

constexpr double kMaxSeconds = 3600.0;

struct Options {
  std::string plugin;
  std::string midi;
  std::string out = "out.wav";
  int rate = 44100;
  int block = 512;
  std::optional<int> program;
  std::string chunk;
  std::string saveChunk;
  std::vector<std::pair<int, float>> settings;
  double tail = 2.0;
  WavWriter::SampleFormat format = WavWriter::SampleFormat::pcm16;
  std::string bitsText = "16";
};

const char* kUsage =
    "usage: drumrender --plugin PATH [options]\n"
    "Plays a MIDI file through a VST 2.4 instrument and writes a WAV file.\n"
    "  --plugin PATH        the plug-in library (required)\n"
    "  --midi FILE          Standard MIDI File to play; without it, a four-bar\n"
    "                       demo pattern on the notes the plug-in answers\n"
    "  --out FILE.wav       output file (default out.wav)\n"
    "  --rate HZ            sample rate (default 44100)\n"
    "  --block N            frames per process call (default 512)\n"
    "  --program N          select program N before playing\n"
    "  --chunk FILE         load a saved chunk before playing\n"
    "  --save-chunk FILE    save the plug-in's chunk (after the settings above)\n"
    "  --set INDEX=VALUE    set a parameter (repeatable)\n"
    "  --tail SECONDS       render this long after the last event (default 2)\n"
    "  --bits 16|24|32f     sample format (default 16)\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "drumrender: %s\n", message.c_str());
  return 1;
}

bool parseInt(const std::string& text, long low, long high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parseDouble(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || !std::isfinite(parsed) || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Parses the command line; an empty result means success, otherwise the
// message to print (with the usage).
std::string parseOptions(int argc, char** argv, Options& options, bool& help) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasValue = false;
    if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }
    if (name == "-h" || name == "--help") {
      help = true;
      return {};
    }
    static const char* const withValue[] = {"--plugin", "--midi",       "--out", "--rate", "--block", "--program",
                                            "--chunk",  "--save-chunk", "--set", "--tail", "--bits"};
    if (std::find_if(std::begin(withValue), std::end(withValue), [&](const char* n) { return name == n; }) ==
        std::end(withValue)) {
      return "unknown option " + name;
    }
    if (!hasValue) {
      if (i + 1 >= argc) return name + " needs a value";
      value = argv[++i];
    }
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
    } else if (name == "--set") {
      const size_t equals = value.find('=');
      int index = 0;
      double parameter = 0.0;
      if (equals == std::string::npos || !parseInt(value.substr(0, equals), 0, 1 << 20, index) ||
          !parseDouble(value.substr(equals + 1), -1e30, 1e30, parameter)) {
        return "--set needs INDEX=VALUE, e.g. --set 4=0.5 (got \"" + value + "\")";
      }
      options.settings.emplace_back(index, static_cast<float>(parameter));
    } else if (name == "--tail") {
      if (!parseDouble(value, 0.0, 600.0, options.tail)) return "--tail must be a number of seconds from 0 to 600";
    } else if (name == "--bits") {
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
  if (options.plugin.empty()) return "--plugin is required";
  return {};
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::string decibels(double level) {
  if (level <= 0.0) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f dBFS", 20.0 * std::log10(level));
  return text;
}

// A bar on stderr, shown once a render has taken longer than a second.
class ProgressBar {
 public:
  void update(int64_t done, int64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - started < std::chrono::seconds(1) || now - lastShown < std::chrono::milliseconds(100)) return;
    lastShown = now;
    show(done, total);
  }
  void finish(int64_t total) {
    if (!shown) return;
    show(total, total);
    std::fputc('\n', stderr);
  }

 private:
  void show(int64_t done, int64_t total) {
    constexpr int kWidth = 40;
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
    shown = true;
  }

  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown{};
  bool shown = false;
};

int run(int argc, char** argv) {
  Options options;
  bool help = false;
  if (const std::string problem = parseOptions(argc, argv, options, help); !problem.empty()) {
    std::fprintf(stderr, "drumrender: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  PluginHost host;
  if (host.load(options.plugin) != LoadStatus::loaded) return fail(host.error());
  const AEffect& effect = *host.effect();
  if (effect.numOutputs < 1) return fail(options.plugin + ": the plug-in has no audio outputs");
  if (!effect.processReplacing && !effect.process) return fail(options.plugin + ": the plug-in has no process call");
  host.start(static_cast<float>(options.rate), options.block);

  if (options.program) {
    if (*options.program >= effect.numPrograms) {
      return fail("program " + std::to_string(*options.program) + " does not exist (the plug-in has " +
                  std::to_string(effect.numPrograms) + ")");
    }
    host.setProgram(*options.program);
  }
  if (!options.chunk.empty()) {
    std::vector<uint8_t> bytes;
    if (!readFile(options.chunk, bytes)) return fail(options.chunk + ": cannot read the chunk file");
    if (!(effect.flags & effFlagsProgramChunks)) return fail(options.plugin + ": the plug-in takes no chunks");
    // A bank first, then a single program.
    if (host.setChunk(bytes, false) == 0 && host.setChunk(bytes, true) == 0) {
      return fail(options.chunk + ": the plug-in rejected the chunk (" + std::to_string(bytes.size()) + " bytes)");
    }
  }
  for (const auto& [index, value] : options.settings) {
    if (index >= effect.numParams) {
      return fail("parameter " + std::to_string(index) + " does not exist (the plug-in has " +
                  std::to_string(effect.numParams) + ")");
    }
    host.setParameter(index, value);
  }
  if (!options.saveChunk.empty()) {
    if (!(effect.flags & effFlagsProgramChunks)) return fail(options.plugin + ": the plug-in gives no chunk");
    const std::vector<uint8_t> bytes = host.getChunk(false);
    if (bytes.empty()) return fail(options.plugin + ": the plug-in gave an empty chunk");
    if (!writeFile(options.saveChunk, bytes)) return fail(options.saveChunk + ": cannot write the chunk file");
  }

  MidiSchedule schedule;
  if (!options.midi.empty()) {
    std::string error;
    if (!schedule.loadFile(options.midi, options.rate, error)) return fail(error);
  } else {
    const DemoPattern pattern(DemoPattern::notesFor(host));
    schedule.setEvents(pattern.events(options.rate), pattern.endFrame(options.rate));
  }
  const int64_t total = schedule.endFrame() + static_cast<int64_t>(std::ceil(options.tail * options.rate));
  if (static_cast<double>(total) > kMaxSeconds * options.rate) {
    return fail((options.midi.empty() ? std::string("the demo") : options.midi) + " lasts longer than an hour");
  }

  WavWriter writer;
  if (!writer.open(options.out, options.rate, 2, options.format)) return fail(writer.error());

  const auto block = static_cast<size_t>(options.block);
  std::vector<float> left(block), right(block), interleaved(2 * block);
  std::vector<MidiMessage> blockEvents;
  double peak = 0.0;
  double sumSquares = 0.0;
  int64_t overFullScale = 0;
  ProgressBar progress;
  for (int64_t position = 0; position < total; position += options.block) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(options.block, total - position));
    schedule.takeBlock(position, frames, blockEvents);
    if (!blockEvents.empty()) host.sendMidi(blockEvents);
    host.renderStereo(left.data(), right.data(), frames);
    for (int32_t i = 0; i < frames; ++i) {
      const float l = left[static_cast<size_t>(i)];
      const float r = right[static_cast<size_t>(i)];
      interleaved[2 * static_cast<size_t>(i)] = l;
      interleaved[2 * static_cast<size_t>(i) + 1] = r;
      peak = std::max({peak, static_cast<double>(std::fabs(l)), static_cast<double>(std::fabs(r))});
      sumSquares += static_cast<double>(l) * l + static_cast<double>(r) * r;
      overFullScale += (std::fabs(l) > 1.0f) + (std::fabs(r) > 1.0f);
    }
    if (!writer.write(interleaved.data(), frames)) {
      ::unlink(options.out.c_str());
      return fail(writer.error());
    }
    progress.update(position + frames, total);
  }
  progress.finish(total);
  host.mainsChanged(false);
  host.close();
  if (!writer.close()) return fail(writer.error());

  const double rms = total > 0 ? std::sqrt(sumSquares / (2.0 * static_cast<double>(total))) : 0.0;
  std::string clipped;
  if (overFullScale > 0 && options.format != WavWriter::SampleFormat::float32) {
    clipped = ", " + std::to_string(overFullScale) + " samples clipped";
  }
  std::printf("%s: %.2f s (%lld frames at %d Hz, %s%s), peak %.4f (%s), RMS %.4f (%s)%s\n", options.out.c_str(),
              static_cast<double>(total) / options.rate, static_cast<long long>(total), options.rate,
              options.bitsText.c_str(), options.format == WavWriter::SampleFormat::float32 ? "" : "-bit", peak,
              decibels(peak).c_str(), rms, decibels(rms).c_str(), clipped.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runTool("drumrender", run, argc, argv);
}
