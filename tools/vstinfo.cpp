// vstinfo: prints what a host sees of a VST 2.4 plug-in: identity, flags,
// channels, programs, parameters, chunk sizes and canDo answers.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "PluginHost.h"
#include "ToolMain.h"

namespace {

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
    names.push_back(name);
  }
  if (switched) host.setProgram(static_cast<VstInt32>(current));
  return names;
}

int usage(FILE* out) {
  std::fprintf(out,
               "usage: vstinfo [--programs] PLUGIN\n"
               "Prints what a VST 2.4 host sees of PLUGIN. With --programs, prints only the\n"
               "program names, one a line.\n");
  return out == stdout ? 0 : 2;
}

int run(int argc, char** argv) {
  bool programsOnly = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return usage(stdout);
    if (arg == "--programs") {
      programsOnly = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "vstinfo: unknown option %s\n", arg.c_str());
      return usage(stderr);
    } else if (path.empty()) {
      path = arg;
    } else {
      return usage(stderr);
    }
  }
  if (path.empty()) return usage(stderr);

  PluginHost host;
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
    return 0;
  }

  std::printf("Plug-in:        %s (entry %s)\n", path.c_str(), host.library().entryName().c_str());
  std::printf("Name:           %s\n", host.effectName().c_str());
  std::printf("Vendor:         %s\n", host.vendorString().c_str());
  std::printf("Product:        %s\n", host.productString().c_str());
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
      std::printf("  %5d  %-8s  %-8s  %-8s  %-10.6g  %s\n", i, host.parameterName(i).c_str(),
                  host.parameterLabel(i).c_str(), host.parameterDisplay(i).c_str(), host.getParameter(i),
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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runTool("vstinfo", run, argc, argv);
}
