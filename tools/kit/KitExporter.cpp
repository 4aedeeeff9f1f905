/*
 * Renders an instrument into sample kits and writes them into one owned output folder. run claims
 * the folder and gives each program a kit name that no other kit can take, and neither can the
 * shared hydrogen/ folder or README.txt, whatever the case. It then calls exportKit for each
 * program. exportKit asks the NoteSampler which notes sound, and may measure every sample first to
 * derive a gain. It then renders each note and velocity layer, writing a WAV in <kit>/ and a copy
 * in hydrogen/<kit>/ through staged files, and ends with the SFZ file, drumkit.xml and the
 * .h2drumkit archive. Its return value steers run: 1 stops everything, -1 skips the kit and 0
 * records it for the README.
 */
#include "KitExporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "KitNames.h"
#include "KitWriter.h"
#include "NoteRenderer.h"
#include "NoteSampler.h"
#include "OwnedFolder.h"

namespace {

namespace fs = std::filesystem;

// The most --normalize raises a kit (the silence line to full scale).
constexpr double kMostNormalizeGain = 1.0 / NoteSampler::kAudible;

void warn(const std::string& message) {
  std::fprintf(stderr, "drumrender: warning: %s\n", message.c_str());
}

// Prints the message and returns 1; exportKit passes that on, and run returns it as the exit
// status.
int fail(const std::string& message) {
  std::fprintf(stderr, "drumrender: %s\n", message.c_str());
  return 1;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f s", value);
  return text;
}

std::string describeProgram(const KitExporter::Program& program) {
  // With index -1 (the instrument as set up), a name alone gives program "name" and no name gives
  // an empty string, which callers test to leave the program out of kit.source and the README.
  if (program.index < 0) return program.name.empty() ? std::string() : "program \"" + program.name + "\"";
  return "program " + std::to_string(program.index) + " \"" + KitNames::printable(program.name) + "\"";
}

}  // namespace

// Returns 0 when a kit was written, -1 when no note or no sample sounded (a warning only), and 1
// on any failure; written is filled only on 0.
int KitExporter::exportKit(OwnedFolder& out, const Program& program, const std::string& kitName, Written& written) {
  NoteSampler sampler(renderer);
  std::string error;
  std::vector<int> notes;
  // An error here is a failure (1), while an empty note list is only a warning (-1), so run can go
  // on with the next program.
  if (!sampler.answeredNotes(program.index, notes, error)) return fail(error);
  if (notes.empty()) {
    warn(kitName + ": the plug-in answers no note (each of 0 to 127 tried alone at velocity 127); no kit written");
    return -1;
  }
  // Repeated velocities collapse into one layer; the default 32, 64, 96, 127 gives the ranges
  // 1-32, 33-64, 65-96 and 97-127.
  const std::vector<KitWriter::Layer> layers = KitWriter::layersFor(settings.velocities);
  const int rate = renderer.sampleRate();

  // The gain: asked for, or the one that brings the loudest sample of the
  // kit to the level asked for (a first pass over every sample).
  double gain = std::pow(10.0, settings.gainDb / 20.0);
  NoteSampler::Sample sample;
  // Normalizing renders every note and layer once just to find the loudest peak; the loop below
  // renders them all again, so the gain rests on this first pass.
  if (settings.normalize) {
    float loudest = 0.0f;
    for (const int note : notes) {
      for (const KitWriter::Layer& layer : layers) {
        if (!sampler.sample(program.index, note, layer.velocity, settings.maxFrames, sample, error)) return fail(error);
        loudest = std::max(loudest, sample.peak);
      }
    }
    // Below the silence line no sample is kept; the level stays as it is.
    if (loudest >= NoteSampler::kAudible) {
      // The target level in linear scale over the loudest peak, capped at kMostNormalizeGain; e.g.
      // --normalize -0.3 and a loudest peak of 0.5 give 0.966 / 0.5 = 1.93, about +5.7 dB.
      gain = std::min(std::pow(10.0, *settings.normalize / 20.0) / loudest, kMostNormalizeGain);
    } else {
      warn(kitName + ": every sample stays below -90 dBFS: not normalized");
    }
  }
  // The gain is applied as a float, and a factor of exactly 1.0 skips the multiplication below.
  const auto factor = static_cast<float>(gain);

  // Paths relative to the owned folder: the samples beside the SFZ file, and Hydrogen's copy of
  // them in hydrogen/<kit>.
  const fs::path samples = kitName;
  const fs::path hydrogen = fs::path("hydrogen") / kitName;
  if (!out.makeFolder(samples, error) || !out.makeFolder(hydrogen, error)) return fail(error);

  KitWriter::Kit kit;
  kit.name = kitName;
  kit.source = settings.source;
  if (!describeProgram(program).empty()) kit.source += ", " + describeProgram(program);
  kit.details = settings.details;
  // Only integer formats clip, since a float32 WAV keeps values beyond full scale; so the clipping
  // warning at the end is given for PCM only.
  const bool pcm = settings.format != WavWriter::SampleFormat::float32;
  int64_t clipped = 0;
  float peak = 0.0f;
  int64_t longest = 0;
  for (const int note : notes) {
    KitWriter::Instrument instrument;
    instrument.note = note;
    instrument.name = KitNames::instrument(note);
    // Notes not in chokeGroups keep chokeGroup 0, meaning no group.
    if (const auto group = settings.chokeGroups.find(note); group != settings.chokeGroups.end())
      instrument.chokeGroup = group->second;
    // The layer is taken by copy, so each note sets its own file name without changing layers.
    for (KitWriter::Layer layer : layers) {
      const std::string what =
          kitName + ": note " + std::to_string(note) + " at velocity " + std::to_string(layer.velocity);
      if (!sampler.sample(program.index, note, layer.velocity, settings.maxFrames, sample, error)) return fail(error);
      // Any NaN or infinite value fails the whole export instead of being written.
      if (sample.nonFinite > 0) {
        return fail(what + ": the plug-in output " + std::to_string(sample.nonFinite) +
                    " non-finite samples (NaN or infinite)");
      }
      // An empty sample means this layer never rose above the silence line; it is skipped, and a
      // note left with no layer gets no instrument.
      if (sample.frames.empty()) {
        warn(what + " stays below -90 dBFS: no sample");
        continue;
      }
      if (sample.cut) {
        warn(what + " still sounds after " + seconds(static_cast<double>(settings.maxFrames) / rate) +
             " (--max-length): cut there");
      }
      if (factor != 1.0f) {
        for (float& value : sample.frames) value *= factor;
      }
      // Counted after the gain, so clipping reflects the values written; peak and longest feed
      // only the summary line.
      for (const float value : sample.frames) {
        clipped += std::fabs(value) > 1.0f;
        peak = std::max(peak, std::fabs(value));
      }
      longest = std::max(longest, sample.frameCount());

      layer.file = KitNames::sampleFile(note, layer.velocity);
      // The WAV is committed before the Hydrogen copy is made, because copy_file reads the
      // committed file from the samples folder.
      StagedFile wav;
      if (!out.stage(samples / layer.file, wav, error)) return fail(error);
      WavWriter writer;
      if (!writer.open(wav.path(), rate, 2, settings.format, sample.frameCount())) return fail(writer.error());
      if (!writer.write(sample.frames.data(), sample.frameCount()) || !writer.close()) return fail(writer.error());
      if (!wav.commit(error)) return fail(error);
      StagedFile copy;
      std::error_code code;
      if (!out.stage(hydrogen / layer.file, copy, error)) return fail(error);
      fs::copy_file(out.root() / samples / layer.file, copy.path(), fs::copy_options::overwrite_existing, code);
      if (code) return fail((out.root() / hydrogen / layer.file).string() + ": cannot write (" + code.message() + ")");
      if (!copy.commit(error)) return fail(error);
      instrument.layers.push_back(layer);
      ++written.samples;
    }
    if (!instrument.layers.empty()) {
      kit.instruments.push_back(instrument);
      written.notes.push_back(note);
    }
  }
  // Reached when notes answered at velocity 127 but every rendered layer came back empty.
  if (kit.instruments.empty()) {
    warn(kitName + ": no sample rose above -90 dBFS; no kit written");
    return -1;
  }

  const std::string archive = (out.root() / (kitName + ".h2drumkit")).string();
  StagedFile packed;
  // drumkit.xml must exist before writeArchive, which reads it and the samples from
  // hydrogen/<kit>; the archive is staged and committed only after a full write.
  if (!out.writeFile(kitName + ".sfz", KitWriter::sfz(kit), error) ||
      !out.writeFile(hydrogen / "drumkit.xml", KitWriter::hydrogenXml(kit), error) ||
      !out.stage(kitName + ".h2drumkit", packed, error) ||
      !KitWriter::writeArchive((out.root() / hydrogen).string(), packed.path(), kit, settings.archiveTime, error) ||
      !packed.commit(error)) {
    return fail(error);
  }
  written.name = kitName;
  written.program = describeProgram(program);

  char level[160];
  std::snprintf(level, sizeof(level), "longest %s, peak %+.1f dBFS",
                seconds(static_cast<double>(longest) / rate).c_str(),
                peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY);
  std::string gainText;
  // The gain is shown only when one was asked for; 20 * log10 turns the factor, capped or not,
  // back into dB.
  if (settings.normalize || settings.gainDb != 0.0) {
    char text[64];
    std::snprintf(text, sizeof(text), ", gain %+.1f dB", 20.0 * std::log10(gain));
    gainText = text;
  }
  std::printf("%s: %zu samples of notes %s, %zu velocity layers, %s%s\n", kitName.c_str(), written.samples,
              KitNames::noteList(written.notes).c_str(), layers.size(), level, gainText.c_str());
  std::printf("  %s, %s/, %s\n", (out.root() / (kitName + ".sfz")).c_str(), (out.root() / hydrogen).c_str(),
              archive.c_str());
  std::fflush(stdout);
  if (clipped > 0 && pcm) {
    warn(kitName + ": " + std::to_string(clipped) +
         " sample values clipped at full scale; --normalize brings the loudest sample to -0.3 dBFS");
  }
  return 0;
}

// Kits are named in program order: the base name plus the program name, made safe and then unique;
// e.g. two programs named Rock give "Base Rock" and "Base Rock-2".
int KitExporter::run(const std::vector<Program>& programs) {
  std::string error;
  // The folder is made here, or one an earlier export wrote; anything else
  // in it is the user's.
  OwnedFolder out("drumrender-kit");
  if (!out.claim(settings.folder, error)) return fail(error);
  // Reserved in lower case, as unique compares them, so no kit name can match the hydrogen folder
  // or README.txt on a file system that ignores case.
  std::set<std::string> taken = {"hydrogen", "readme.txt"};
  std::vector<Written> kits;
  for (const Program& program : programs) {
    const std::string base = program.name.empty() ? settings.baseName : settings.baseName + " " + program.name;
    const std::string kitName = KitNames::unique(KitNames::safe(base), taken);
    Written written;
    const int status = exportKit(out, program, kitName, written);
    // A failure (1) stops the run at once; -1 only leaves that program out.
    if (status > 0) return status;
    if (status == 0) kits.push_back(written);
  }
  // Reached only when no program wrote a kit.
  if (kits.empty()) return fail(settings.source + ": no kit written: no note sounds");

  std::string readme = "Sample kits rendered by drumrender (drumrender --kit).\n\n";
  readme += "From:      " + KitNames::printable(settings.source) + "\n";
  readme += "Settings:";
  if (settings.details.empty()) readme += "  none: the plug-in as a new instance starts";
  readme += "\n";
  // Splits details at each newline; find gives npos after the last line, clamped to the size. E.g.
  // "a\nb" gives the lines a and b, and a trailing newline adds no empty line.
  for (size_t start = 0; start < settings.details.size();) {
    const size_t end = std::min(settings.details.find('\n', start), settings.details.size());
    readme += "  " + KitNames::printable(settings.details.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  readme += "\n";
  std::string velocities;
  for (const int velocity : settings.velocities)
    velocities += (velocities.empty() ? "" : ", ") + std::to_string(velocity);
  readme += "Each sample is one note the plug-in answers at one velocity (layers " + velocities +
            "),\nrendered alone in a fresh instance from its note-on until the sound has stayed\nbelow -90 dBFS for "
            "50 ms (at most " +
            seconds(static_cast<double>(settings.maxFrames) / renderer.sampleRate()) +
            "), its quiet end trimmed: " + std::to_string(renderer.sampleRate()) + " Hz, " + settings.formatText +
            " stereo WAV.\n\n";
  for (const Written& kit : kits) {
    readme += kit.name + (kit.program.empty() ? std::string() : ": " + kit.program) + ", notes " +
              KitNames::noteList(kit.notes) + ", " + std::to_string(kit.samples) + " samples\n";
    readme += "  " + kit.name + ".sfz: for SFZ samplers, the samples in " + kit.name + "/\n";
    readme += "  hydrogen/" + kit.name + "/: a Hydrogen drumkit (drumkit.xml and the samples)\n";
    readme += "  " + kit.name + ".h2drumkit: the same for Hydrogen's drumkit installer\n";
  }
  // README.txt is written only after every kit, and finish is called only once it is written.
  if (!out.writeFile("README.txt", readme, error)) return fail(error);
  out.finish();
  return 0;
}
