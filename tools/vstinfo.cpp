// vstinfo: prints what a host sees of a plug-in. Every format is reached
// through the tools' instrument interface (InstrumentHost, picked by
// InstrumentHostFactory from what the path names): a VST3 bundle, a CLAP
// file or an LV2 bundle or URI shows its format, name, identity, programs,
// parameters and state size. A VST 2.4 library shows what only that format
// has as well (flags, channels, chunk sizes, canDo answers, .fxp/.fxb
// files), through the VST 2.4 host's harness. The inspection runs in a
// watched child process (runTool): a plug-in that crashes or stops
// answering ends it with a message naming the call.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FxFile.h"
#include "InstrumentDescription.h"
#include "InstrumentHostFactory.h"
#include "OpcodePointers.h"
#include "PluginHost.h"
#include "PluginStateFile.h"
#include "ToolMain.h"
#include "Vst2InstrumentHost.h"

namespace {

// Answers outside the interface's rules printed one by one; the rest are counted.
constexpr size_t kListedIssues = 20;

constexpr const char* kCanDoTexts[] = {
    "sendVstEvents",
    "sendVstMidiEvent",
    "sendVstTimeInfo",
    "receiveVstEvents",
    "receiveVstMidiEvent",
    "receiveVstTimeInfo",
    "offline",
    "midiProgramNames",
    "bypass",
    "noRealTime",
    "plugAsChannelInsert",
    "plugAsSend",
    "mixDryWet",
    "multipass",
    "metapass",
    "1in1out",
    "1in2out",
    "2in1out",
    "2in2out",
    "0in2out",
};

struct FlagName {
  VstInt32 flag;
  const char* name;
};

constexpr FlagName kFlagNames[] = {
    {effFlagsHasEditor, "HasEditor"},
    {effFlagsHasClip, "HasClip"},
    {effFlagsHasVu, "HasVu"},
    {effFlagsCanMono, "CanMono"},
    {effFlagsCanReplacing, "CanReplacing"},
    {effFlagsProgramChunks, "ProgramChunks"},
    {effFlagsIsSynth, "IsSynth"},
    {effFlagsNoSoundInStop, "NoSoundInStop"},
    {effFlagsExtIsAsync, "ExtIsAsync"},
    {effFlagsExtHasBuffer, "ExtHasBuffer"},
    {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
};

// The four characters of a code, most significant byte first; bytes that
// are not printable show as '.'.
std::string fourChars(VstInt32 code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const int c = (static_cast<uint32_t>(code) >> shift) & 0xFF;
    text += std::isprint(c) ? static_cast<char>(c) : '.';
  }
  return text;
}

std::string flagNames(VstInt32 flags) {
  std::string text;
  for (const FlagName& entry : kFlagNames) {
    if (!(flags & entry.flag)) continue;
    if (!text.empty()) text += ' ';
    text += entry.name;
  }
  return text.empty() ? "none" : text;
}

const char* categoryName(VstIntPtr category) {
  static const char* const names[] = {"unknown",     "effect",      "synth",       "analysis",
                                      "mastering",   "spacializer", "room effect", "surround effect",
                                      "restoration", "offline",     "shell",       "generator"};
  return category >= 0 && category < 12 ? names[category] : "?";
}

// A text as a host with the interface's buffers sees it: at most the
// opcode's limit of characters. Control characters show as '?', so that a
// plug-in's text cannot steer the terminal.
std::string shown(const std::string& text, VstInt32 opcode) {
  std::string cut = text.substr(0, textOutSize(opcode) - 1);
  for (char& c : cut) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return cut;
}

// Prints the answers that broke the interface's rules; returns whether any
// was thrown away, which makes vstinfo fail.
bool reportIssues(const PluginHost& host) {
  const std::vector<AnswerIssue> issues = host.answerIssues();
  const size_t listed = std::min(issues.size(), kListedIssues);
  for (size_t i = 0; i < listed; ++i) {
    std::fprintf(stderr, "vstinfo: %s: %s\n", issues[i].ignored ? "error" : "warning", issues[i].message.c_str());
  }
  if (host.answerIssueCount() > listed) {
    const auto listedIgnored =
        static_cast<size_t>(std::count_if(issues.begin(), issues.begin() + static_cast<std::ptrdiff_t>(listed),
                                          [](const AnswerIssue& issue) { return issue.ignored; }));
    std::fprintf(stderr, "vstinfo: and %zu more answers outside the interface's rules",
                 host.answerIssueCount() - listed);
    if (host.ignoredAnswerCount() > listedIgnored) {
      std::fprintf(stderr, ", %zu of them ignored", host.ignoredAnswerCount() - listedIgnored);
    }
    std::fprintf(stderr, "\n");
  }
  return host.ignoredAnswerCount() > 0;
}

const char* canDoWord(VstIntPtr answer) {
  if (answer > 0) return "yes";
  if (answer < 0) return "no";
  return "don't know";
}

// The name of every program: effGetProgramNameIndexed where the plug-in
// answers it, otherwise by switching to the program (and back afterwards).
std::vector<std::string> programNames(PluginHost& host) {
  std::vector<std::string> names;
  const VstInt32 count = host.effect()->numPrograms;
  const VstIntPtr current = host.program();
  bool switched = false;
  for (VstInt32 i = 0; i < count; ++i) {
    bool ok = false;
    std::string name = host.programNameIndexed(i, &ok);
    if (!ok) {
      if (i != host.program()) {
        host.setProgram(i);
        switched = true;
      }
      name = host.programName();
    }
    names.push_back(shown(name, effGetProgramNameIndexed));
  }
  if (switched) host.setProgram(static_cast<VstInt32>(current));
  return names;
}

int usage(FILE* out) {
  std::fprintf(out,
               "usage: vstinfo [--programs] [--state FILE] [--timeout SECONDS] PLUGIN\n"
               "       vstinfo --preset FILE [PLUGIN]\n"
               "Prints what a host sees of PLUGIN: a VST 2.4 library (.so), a VST3 bundle\n"
               "(.vst3), a CLAP file (.clap), or an LV2 bundle folder or plug-in URI; for the\n"
               "last three also its stereo output pairs and, for this project's instruments,\n"
               "their kit setup (MIDI channel, each voice's output, choke group and note).\n"
               "With --state, a VST3 or CLAP plug-in loads a saved state first (as drumrender\n"
               "--save-chunk writes it). With --programs, prints only the program names, one\n"
               "a line. With --preset, prints the header and program names of a VST 2.4\n"
               "preset (.fxp) or bank (.fxb) file and, with a VST 2.4 PLUGIN, the parameter\n"
               "values loading it sets. A call into the plug-in that takes longer than\n"
               "--timeout seconds (default %g, 0: no limit) ends vstinfo with a message.\n",
               kDefaultCallSeconds);
  return out == stdout ? 0 : 2;
}

// The parameters of the current program as a table.
void printParameters(PluginHost& host) {
  const VstInt32 count = host.effect()->numParams;
  std::printf("  %5s  %-8s  %-10s  %-8s  %s\n", "index", "name", "value", "display", "label");
  for (VstInt32 i = 0; i < count; ++i) {
    const std::string name = shown(host.parameterName(i), effGetParamName);
    const std::string display = shown(host.parameterDisplay(i), effGetParamDisplay);
    const std::string label = shown(host.parameterLabel(i), effGetParamLabel);
    std::printf("  %5d  %-8s  %-10.6g  %-8s  %s\n", i, name.c_str(), host.getParameter(i), display.c_str(),
                label.c_str());
  }
}

// Whether `path` goes to the VST 2.4 host: what the factory takes for a
// VST 2.4 library, and any name it takes for nothing (the harness then
// says what is wrong with it, as it always has).
bool namesVst2(const std::string& path) {
  InstrumentHostFactory::Kind kind{};
  std::string ignored;
  return !InstrumentHostFactory::kindOf(path, kind, ignored) || kind == InstrumentHostFactory::Kind::vst2;
}

// A text a plug-in answered, with control characters shown as '?'.
std::string printable(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

// The program names of an instrument that names its programs; none for one
// that has no programs of its own.
std::vector<std::string> programNames(const InstrumentHost& instrument) {
  std::vector<std::string> names;
  for (int32_t k = 0; k < instrument.programCount(); ++k) names.push_back(printable(instrument.programName(k)));
  if (names.size() == 1 && names[0].empty()) names.clear();
  return names;
}

// The stereo pairs a plug-in offers, and the kit setup of our instruments:
// the MIDI channel, the return's output, and each voice's output, choke
// group and note.
void printOutputsAndSetup(InstrumentHost& instrument) {
  const int32_t pairs = instrument.outputPairs();
  std::printf("Outputs:        %d stereo pair%s\n", pairs, pairs == 1 ? "" : "s");
  for (int32_t p = 0; p < pairs; ++p) std::printf("  %3d  %s\n", p, printable(instrument.outputPairName(p)).c_str());
  const InstrumentDescription* description = instrument.kitDescription();
  KitSetup::Values setup{};
  std::string error;
  if (!description || !instrument.kitSetup(setup, error)) {
    std::printf("Kit setup:      none%s\n", error.empty() ? "" : (" (" + printable(error) + ")").c_str());
    return;
  }
  const auto output = [](int value) { return value == KitSetup::kOwn ? "own" : "main"; };
  std::printf("Kit setup:      MIDI channel %s", setup.channel == 0 ? "omni" : std::to_string(setup.channel).c_str());
  if (description->returnName) std::printf(", %s output %s", description->returnName, output(setup.returnOutput));
  std::printf("\n  %5s  %-6s  %-5s  %s\n", "voice", "output", "choke", "note");
  for (int v = 0; v < description->voices; ++v) {
    // The per-note build's notes are its Note parameters'.
    const std::string note =
        description->noteSlot >= 0
            ? std::to_string(description->voiceNote(
                  v, instrument.parameter(v * description->slotsPerVoice + description->noteSlot))) +
                  " (Note parameter)"
            : std::to_string(setup.note[v]);
    std::printf("  %5d  %-6s  %-5s  %s\n", v + 1, output(setup.output[v]),
                setup.choke[v] == 0 ? "none" : std::to_string(setup.choke[v]).c_str(), note.c_str());
  }
}

// vstinfo PLUGIN for a VST3, CLAP or LV2 plug-in: what the instrument
// interface tells of it.
int describeInstrument(const std::string& path, bool programsOnly, const std::string& stateFile) {
  std::string error;
  const std::unique_ptr<InstrumentHost> instrument = InstrumentHostFactory::open(path, 44100.0, 512, error);
  if (!instrument) {
    std::fprintf(stderr, "vstinfo: %s\n", error.c_str());
    return 1;
  }
  if (!stateFile.empty()) {
    std::vector<uint8_t> bytes;
    if (!instrument->keepsChunks()) {
      error = path + ": an " + instrument->format() + " plug-in takes no saved state; its state is its control values";
    } else if (PluginStateFile::read(stateFile, bytes, error) && instrument->setState(bytes, error)) {
      error.clear();
    } else if (error.empty()) {
      error = stateFile + ": refused";
    }
    if (!error.empty()) {
      std::fprintf(stderr, "vstinfo: %s\n", error.c_str());
      return 1;
    }
  }
  const std::vector<std::string> programs = programNames(*instrument);
  if (programsOnly) {
    for (const std::string& name : programs) std::printf("%s\n", name.c_str());
    return 0;
  }
  std::printf("Plug-in:        %s\n", path.c_str());
  std::printf("Format:         %s\n", instrument->format());
  std::printf("Name:           %s\n", printable(instrument->name()).c_str());
  std::printf("Identity:       %s\n", printable(instrument->identity()).c_str());
  if (programs.empty()) {
    std::printf("Programs:       none\n");
  } else {
    std::printf("Programs:       %zu (current %d)\n", programs.size(), instrument->program());
    for (size_t i = 0; i < programs.size(); ++i) std::printf("  %3zu  %s\n", i, programs[i].c_str());
  }
  const int32_t count = instrument->parameterCount();
  std::printf("Parameters:     %d\n", count);
  if (count > 0) {
    std::printf("  %5s  %-10s  %-10s  %s\n", "index", "key", "value", "name");
    for (int32_t i = 0; i < count; ++i) {
      std::printf("  %5d  %-10s  %-10.6g  %s\n", i, printable(instrument->parameterKey(i)).c_str(),
                  instrument->parameter(i), printable(instrument->parameterName(i)).c_str());
    }
  }
  printOutputsAndSetup(*instrument);
  std::vector<uint8_t> state;
  const InstrumentDescription* description = instrument->kitDescription();
  if (instrument->getState(state, error)) {
    std::printf("State:          %zu bytes", state.size());
    const auto chunk = description ? static_cast<size_t>(description->stateBytes) : state.size();
    if (state.size() > chunk) std::printf(" (%zu-byte chunk, %zu-byte kit setup)", chunk, state.size() - chunk);
    std::printf("\n");
  } else {
    std::printf("State:          none (%s)\n", printable(error).c_str());
  }
  return 0;
}

// vstinfo --preset FILE [PLUGIN]: the file's header and program names; with
// a plug-in, the file loaded into a fresh instance and every program it sets
// printed with its parameter values.
int showPreset(const std::string& file, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!PluginStateFile::read(file, bytes, error)) {
    std::fprintf(stderr, "vstinfo: %s\n", error.c_str());
    return 1;
  }
  FxFile preset;
  if (!preset.parse(bytes, error)) {
    std::fprintf(stderr, "vstinfo: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  std::printf("File:           %s (%zu bytes)\n", file.c_str(), bytes.size());
  std::printf("Kind:           %s, format version %d\n", FxFile::describe(preset.kind).c_str(), preset.version);
  std::printf("Plug-in ID:     0x%08X '%s'\n", static_cast<uint32_t>(preset.fxID), fourChars(preset.fxID).c_str());
  std::printf("fxVersion:      %d\n", preset.fxVersion);
  const auto name = [](const std::string& text) { return shown(text, effGetProgramNameIndexed); };
  switch (preset.kind) {
    case FxFile::Kind::preset:
      std::printf("Program:        %s\n", name(preset.programs[0].name).c_str());
      std::printf("Values:         %zu\n", preset.programs[0].values.size());
      break;
    case FxFile::Kind::presetChunk:
      std::printf("Program:        %s\n", name(preset.programs[0].name).c_str());
      std::printf("Chunk:          %zu bytes (%d parameters)\n", preset.programs[0].chunk.size(),
                  preset.programs[0].paramCount);
      break;
    case FxFile::Kind::bank:
    case FxFile::Kind::bankChunk: {
      const bool lists = preset.kind == FxFile::Kind::bank;
      const size_t count = lists ? preset.programs.size() : static_cast<size_t>(preset.bankPrograms);
      std::printf("Programs:       %zu", count);
      if (preset.currentProgram >= 0) std::printf(" (current %d)", preset.currentProgram);
      std::printf("\n");
      if (lists) {
        for (size_t i = 0; i < preset.programs.size(); ++i) {
          const FxFile::Program& program = preset.programs[i];
          std::printf("  %3zu  %-24s  %s\n", i, name(program.name).c_str(),
                      program.opaque ? (std::to_string(program.chunk.size()) + "-byte chunk").c_str()
                                     : (std::to_string(program.values.size()) + " values").c_str());
        }
      } else {
        std::printf("Chunk:          %zu bytes (program names inside it; name a plug-in to see them)\n",
                    preset.chunk.size());
      }
      break;
    }
  }
  if (path.empty()) return 0;

  if (!namesVst2(path)) {
    std::fprintf(stderr, "vstinfo: %s: --preset loads .fxp and .fxb files into VST 2.4 plug-ins only\n", path.c_str());
    return 1;
  }
  Vst2InstrumentHost instrument;
  if (!instrument.load(path, 44100.0, 512, error)) {
    std::fprintf(stderr, "vstinfo: %s\n", error.c_str());
    return 1;
  }
  PluginHost& host = instrument.pluginHost();
  const PluginStateFile state(file, path);
  if (!state.load(host, preset, false, error)) {
    std::fprintf(stderr, "vstinfo: %s\n", error.c_str());
    return 1;
  }
  std::printf("Plug-in:        %s (%s)\n", path.c_str(), shown(host.effectName(), effGetEffectName).c_str());
  // A preset sets the current program; a bank every program it holds.
  const auto current = static_cast<VstInt32>(host.program());
  VstInt32 first = current;
  VstInt32 last = current;
  if (preset.kind == FxFile::Kind::bankChunk) {
    first = 0;
    last = host.effect()->numPrograms - 1;
  } else if (preset.kind == FxFile::Kind::bank) {
    first = 0;
    last = static_cast<VstInt32>(preset.programs.size()) - 1;
  }
  const std::vector<std::string> names = programNames(host);
  for (VstInt32 program = first; program <= last; ++program) {
    if (program != host.program()) host.setProgram(program);
    const std::string programName =
        program >= 0 && static_cast<size_t>(program) < names.size() ? names[static_cast<size_t>(program)] : "";
    std::printf("Program %d \"%s\"%s:\n", program, programName.c_str(), program == current ? " (current)" : "");
    printParameters(host);
  }
  if (current != host.program()) host.setProgram(current);
  host.mainsChanged(false);
  host.close();
  return reportIssues(host) ? 1 : 0;
}

int run(int argc, char** argv) {
  bool programsOnly = false;
  std::string path;
  std::string presetFile;
  std::string stateFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return usage(stdout);
    if (arg == "--programs") {
      programsOnly = true;
    } else if (arg == "--preset") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vstinfo: --preset needs a file\n");
        return usage(stderr);
      }
      presetFile = argv[++i];
    } else if (arg == "--state") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vstinfo: --state needs a file\n");
        return usage(stderr);
      }
      stateFile = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "vstinfo: unknown option %s\n", arg.c_str());
      return usage(stderr);
    } else if (path.empty()) {
      path = arg;
    } else {
      return usage(stderr);
    }
  }
  if (!presetFile.empty()) {
    if (programsOnly || !stateFile.empty()) return usage(stderr);
    return showPreset(presetFile, path);
  }
  if (path.empty()) return usage(stderr);
  if (!namesVst2(path)) return describeInstrument(path, programsOnly, stateFile);
  if (!stateFile.empty()) {
    std::fprintf(stderr,
                 "vstinfo: --state loads the state of a VST3 or CLAP plug-in; --preset shows a VST 2.4 "
                 "preset or bank file loaded\n");
    return 2;
  }

  // VST 2.4: the description reaches past the instrument interface to the
  // harness for what only this format has. Opened, not started, so that a
  // plug-in without outputs is described too.
  Vst2InstrumentHost instrument;
  PluginHost& host = instrument.pluginHost();
  if (host.load(path) != LoadStatus::loaded) {
    std::fprintf(stderr, "vstinfo: %s\n", host.error().c_str());
    return 1;
  }
  host.open();
  host.setSampleRate(44100.0f);
  host.setBlockSize(512);
  const AEffect& e = *host.effect();

  if (programsOnly) {
    for (const std::string& name : programNames(host)) std::printf("%s\n", name.c_str());
    host.close();
    return reportIssues(host) ? 1 : 0;
  }

  std::printf("Plug-in:        %s (entry %s)\n", path.c_str(), host.library().entryName().c_str());
  std::printf("Name:           %s\n", shown(host.effectName(), effGetEffectName).c_str());
  std::printf("Vendor:         %s\n", shown(host.vendorString(), effGetVendorString).c_str());
  std::printf("Product:        %s\n", shown(host.productString(), effGetProductString).c_str());
  std::printf("Vendor version: %ld\n", static_cast<long>(host.vendorVersion()));
  std::printf("Unique ID:      0x%08X '%s'\n", static_cast<uint32_t>(e.uniqueID), fourChars(e.uniqueID).c_str());
  std::printf("Version:        %d\n", e.version);
  std::printf("VST version:    %ld\n", static_cast<long>(host.dispatch(effGetVstVersion)));
  const VstIntPtr category = host.dispatch(effGetPlugCategory);
  std::printf("Category:       %ld (%s)\n", static_cast<long>(category), categoryName(category));
  std::printf("Flags:          0x%08X (%s)\n", static_cast<uint32_t>(e.flags), flagNames(e.flags).c_str());
  std::printf("Inputs:         %d\n", e.numInputs);
  std::printf("Outputs:        %d\n", e.numOutputs);
  std::printf("Initial delay:  %d\n", e.initialDelay);

  const std::vector<std::string> programs = programNames(host);
  std::printf("Programs:       %d (current %ld)\n", e.numPrograms, static_cast<long>(host.program()));
  for (size_t i = 0; i < programs.size(); ++i) std::printf("  %3zu  %s\n", i, programs[i].c_str());

  std::printf("Parameters:     %d\n", e.numParams);
  if (e.numParams > 0) {
    std::printf("  %5s  %-8s  %-8s  %-8s  %-10s  %s\n", "index", "name", "label", "display", "value", "automatable");
    for (VstInt32 i = 0; i < e.numParams; ++i) {
      const std::string name = shown(host.parameterName(i), effGetParamName);
      const std::string label = shown(host.parameterLabel(i), effGetParamLabel);
      const std::string display = shown(host.parameterDisplay(i), effGetParamDisplay);
      const float value = host.getParameter(i);
      std::printf("  %5d  %-8s  %-8s  %-8s  %-10.6g  %s\n", i, name.c_str(), label.c_str(), display.c_str(), value,
                  host.canBeAutomated(i) ? "yes" : "no");
    }
  }

  if (e.flags & effFlagsProgramChunks) {
    const size_t bank = host.getChunk(false).size();
    const size_t preset = host.getChunk(true).size();
    std::printf("Chunk:          bank %zu bytes, preset %zu bytes\n", bank, preset);
  } else {
    std::printf("Chunk:          none (parameters only)\n");
  }

  std::printf("canDo:\n");
  for (const char* text : kCanDoTexts) {
    const VstIntPtr answer = host.canDo(text);
    std::printf("  %-22s %2ld  %s\n", text, static_cast<long>(answer), canDoWord(answer));
  }
  host.close();
  return reportIssues(host) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runTool("vstinfo", run, argc, argv);
}
