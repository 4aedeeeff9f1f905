// Turns a saved VST 2.4 chunk of Trommex, TrommexFixed or Brakkum2 (the raw
// bytes, as `drumrender --save-chunk` writes them) into an LV2 preset bundle
// for the LV2 edition of the same plug-in, value for value:
//
//   chunk2lv2 [--plugin NAME] [--name LABEL] [--uri-base URI] CHUNK OUT.lv2
//
// CHUNK may also be a preset (.fxp) or bank (.fxb) file of these plug-ins,
// or a state of their VST3 or CLAP editions, whose kit setup (channel,
// choke groups, notes) the presets take too; a preset is named after its
// program unless --name is given.
//
// A Brakkum2 bank gives one preset per program, named as in the bank; any
// other chunk gives one preset, named LABEL (default: the chunk file's name).
// Preset URIs are URI-BASE followed by a slug of the name (default base:
// urn:grumvald:preset:<bundle name>:). OUT.lv2 is made, or must be empty or
// a bundle chunk2lv2 wrote before: an installed plug-in's bundle or any
// other folder with files in it is refused. Names in any code page become
// valid Turtle (TurtleText).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ChunkPresets.h"
#include "FxFile.h"
#include "OwnedFolder.h"
#include "TextBytes.h"
#include "TtlWriter.h"
#include "TurtleText.h"

namespace {

// More than any chunk of these plug-ins: a larger file is no chunk of theirs.
constexpr std::uintmax_t kMaxChunkBytes = 1 << 16;
// The unique IDs a preset or bank file of the plug-ins names.
constexpr int32_t kTrommexId = 0x0053696E;
constexpr int32_t kBrakkum2Id = 0x4756424B;
// The values of one program: Trommex per-note and fixed-note, Brakkum2.
constexpr size_t kTrommexValues = 112;
constexpr size_t kTrommexFixedValues = 104;
constexpr size_t kBrakkum2ProgramValues = 84;
constexpr size_t kBrakkum2Programs = 4;

void appendFloats(const std::vector<float>& values, std::vector<uint8_t>& out) {
  const size_t at = out.size();
  out.resize(at + 4 * values.size());
  std::memcpy(out.data() + at, values.data(), 4 * values.size());
}

// Replaces the bytes of a preset (.fxp) or bank (.fxb) file by the chunk it
// holds: the plug-in's own chunk (FPCh, FBCh), or its parameter lists (FxCk,
// FxBk) laid out as the plug-in's chunk. id receives the plug-in's ID,
// label a preset's program name.
bool unwrapPresetFile(std::vector<uint8_t>& bytes, int32_t& id, std::string& label, std::string& error) {
  FxFile file;
  if (!file.parse(bytes, error)) return false;
  id = file.fxID;
  if (id != kTrommexId && id != kBrakkum2Id) {
    char text[80];
    std::snprintf(text, sizeof(text), "made for another plug-in (ID 0x%08X), not Trommex or Brakkum2",
                  static_cast<uint32_t>(id));
    error = text;
    return false;
  }
  bytes.clear();
  if (file.kind == FxFile::Kind::bankChunk) {
    bytes = file.chunk;
    return true;
  }
  if (!file.isBank()) label = file.programs.front().name;
  // Every program the size of one program of the plug-in, as a host
  // loading the file would demand (Trommex: either build's, the same for
  // all); programs of other sizes would run into each other when joined.
  std::vector<size_t> fits = {kBrakkum2ProgramValues};
  if (id == kTrommexId) fits = {kTrommexValues, kTrommexFixedValues};
  if (file.isBank() && id == kBrakkum2Id && file.programs.size() > kBrakkum2Programs) {
    error = "holds " + std::to_string(file.programs.size()) + " programs, Brakkum2 has " +
            std::to_string(kBrakkum2Programs);
    return false;
  }
  size_t number = 0;
  for (const FxFile::Program& program : file.programs) {
    const size_t values = program.opaque ? program.chunk.size() / 4 : program.values.size();
    const bool whole = !program.opaque || program.chunk.size() % 4 == 0;
    if (!whole || std::find(fits.begin(), fits.end(), values) == fits.end() ||
        (number > 0 && values != (file.programs.front().opaque ? file.programs.front().chunk.size() / 4
                                                               : file.programs.front().values.size()))) {
      std::string sizes;
      for (const size_t fit : fits) sizes += (sizes.empty() ? "" : " or ") + std::to_string(fit);
      error = (file.isBank() ? "program " + std::to_string(number) + " " : std::string("the program ")) + "holds " +
              (program.opaque ? std::to_string(program.chunk.size()) + " bytes"
                              : std::to_string(program.values.size()) + " values") +
              ", a program of " + (id == kBrakkum2Id ? "Brakkum2" : "Trommex") + " " + sizes + " values" +
              (number > 0 ? " (the same in every program of a bank)" : "");
      return false;
    }
    ++number;
  }
  for (const FxFile::Program& program : file.programs) {
    if (program.opaque && file.isBank()) {
      error = "a bank of program chunks; save the bank as one chunk (an .fxb from drumrender)";
      return false;
    }
    if (file.isBank() && id == kBrakkum2Id) {
      // A program record: the 24-byte name field, then the values.
      for (size_t i = 0; i < 24; ++i)
        bytes.push_back(i < program.name.size() ? static_cast<uint8_t>(program.name[i]) : 0);
    }
    if (program.opaque) {
      bytes.insert(bytes.end(), program.chunk.begin(), program.chunk.end());
    } else {
      appendFloats(program.values, bytes);
    }
  }
  return true;
}

int usage(const char* message) {
  if (message) std::fprintf(stderr, "chunk2lv2: %s\n", message);
  std::fprintf(stderr,
               "usage: chunk2lv2 [--plugin trommex|trommex-fixed|brakkum2] [--name LABEL] [--uri-base URI] CHUNK "
               "OUT.lv2\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "chunk2lv2: %s\n", message.c_str());
  return 1;
}

// "Soft Kick 2" -> "soft-kick-2"; unique among `taken`.
std::string slugOf(const std::string& label, std::set<std::string>& taken) {
  std::string slug;
  for (char c : label) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u))
      slug += static_cast<char>(std::tolower(u));
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) slug = "preset";
  std::string unique = slug;
  for (int n = 2; taken.count(unique) || unique == "manifest"; ++n) unique = slug + "-" + std::to_string(n);
  taken.insert(unique);
  return unique;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pluginName, label, uriBase;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(nullptr);
      return 0;
    }
    if (arg == "--plugin" || arg == "--name" || arg == "--uri-base") {
      if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
      (arg == "--plugin" ? pluginName : arg == "--name" ? label : uriBase) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return usage("give one chunk file and one output bundle");
  const std::filesystem::path chunkPath = paths[0];
  const std::filesystem::path bundle = paths[1];

  ChunkPresets::Plugin expected{};
  if (!pluginName.empty() && !ChunkPresets::pluginFromName(pluginName, expected))
    return usage(("no plug-in named " + pluginName).c_str());

  std::error_code error;
  if (!std::filesystem::is_regular_file(chunkPath, error)) return fail(chunkPath.string() + ": no such file");
  const std::uintmax_t size = std::filesystem::file_size(chunkPath, error);
  if (error || size > kMaxChunkBytes)
    return fail(chunkPath.string() + ": " + std::to_string(size) + " bytes is no chunk of these plug-ins");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(chunkPath, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return fail(chunkPath.string() + ": cannot read the file");

  std::string why;
  std::string fileLabel;
  int32_t fileId = 0;
  const bool presetFile = FxFile::looksLikeOne(bytes);
  if (presetFile && !unwrapPresetFile(bytes, fileId, fileLabel, why)) return fail(chunkPath.string() + ": " + why);
  if (label.empty()) label = fileLabel;
  ChunkPresets chunk;
  if (!chunk.read(bytes, pluginName.empty() ? nullptr : &expected, why)) return fail(chunkPath.string() + ": " + why);
  if (presetFile && (fileId == kBrakkum2Id) != (chunk.plugin() == ChunkPresets::Plugin::brakkum2))
    return fail(chunkPath.string() + ": the file's plug-in ID does not match the chunk it holds");

  // Names and URIs.
  std::string stem = bundle.filename().string();
  if (stem.empty()) stem = bundle.parent_path().filename().string();
  if (stem.size() > 4 && stem.substr(stem.size() - 4) == ".lv2") stem.resize(stem.size() - 4);
  if (uriBase.empty()) {
    std::set<std::string> none;
    uriBase = "urn:grumvald:preset:" + slugOf(stem, none) + ":";
  }
  const Lv2PluginData plugin = chunk.pluginData();
  std::vector<Lv2Preset> presets;
  std::set<std::string> taken;
  int number = 1;
  for (const ChunkPresets::Program& program : chunk.programs()) {
    Lv2Preset preset;
    if (chunk.isBank())
      preset.label = program.label.empty() ? "Program " + std::to_string(number) : program.label;
    else
      preset.label = label.empty() ? chunkPath.stem().string() : label;
    const std::string slug = slugOf(preset.label, taken);
    preset.uri = uriBase + slug;
    preset.fileName = slug + ".ttl";
    preset.values = program.values;
    const std::vector<float> setup = chunk.setupValues();
    preset.values.insert(preset.values.end(), setup.begin(), setup.end());
    presets.push_back(preset);
    ++number;
  }

  // A bundle of ours: made here, or written by chunk2lv2 before; never an
  // installed plug-in's bundle or any other folder with files in it.
  OwnedFolder out("chunk2lv2");
  if (!out.claim(bundle, why)) return fail(why);
  if (!out.writeFile("manifest.ttl", TtlWriter::presetManifest(plugin, presets), why)) return fail(why);
  for (const Lv2Preset& preset : presets)
    if (!out.writeFile(preset.fileName, TtlWriter::preset(plugin, preset), why)) return fail(why);
  out.finish();

  std::printf("%s: %zu preset%s of %s (%s)\n", bundle.string().c_str(), presets.size(), presets.size() == 1 ? "" : "s",
              plugin.name.c_str(), plugin.uri.c_str());
  for (const Lv2Preset& preset : presets)
    std::printf("  %s  \"%s\"\n", TurtleText::iriText(preset.uri).c_str(), TextBytes::utf8(preset.label).c_str());
  if (const KitSetup* setup = chunk.setup()) {
    bool apart = setup->returnOutput() == KitSetup::kOwn;
    for (int v = 0; v < setup->voices(); ++v) apart = apart || setup->output(v) == KitSetup::kOwn;
    if (apart)
      std::fprintf(stderr,
                   "chunk2lv2: warning: the kit setup puts voices on outputs of their own; the presets are the stereo "
                   "plug-in's, which plays every voice on its one pair\n");
  }
  const std::vector<std::string> outside = chunk.valuesOutsideTheRange();
  if (!outside.empty()) {
    std::fprintf(stderr,
                 "chunk2lv2: warning: %zu value%s outside the ports' range 0 to 1, kept as they are (a host that "
                 "clamps to the range plays them differently):\n",
                 outside.size(), outside.size() == 1 ? "" : "s");
    for (const std::string& line : outside) std::fprintf(stderr, "  %s\n", line.c_str());
  }
  return 0;
}
