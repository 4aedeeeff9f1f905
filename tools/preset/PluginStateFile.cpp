/*
 * Moves a plug-in's state between PluginHost and files: .fxp presets, .fxb banks, or any other
 * path as the plug-in's raw chunk, chosen by extension. Loading parses 'CcnK' bytes with FxFile
 * and checks plug-in ID, chunk support and counts before setting anything; other bytes go straight
 * to setChunk. Bank loads select each program in turn, load it, and then select the wanted
 * program. Saving reads either chunks or parameter values, depending on effFlagsProgramChunks,
 * into an FxFile and serialises it.
 */
#include "PluginStateFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "BoundedFile.h"
#include "PluginHost.h"

namespace {

// The longest program name a plug-in keeps.
constexpr size_t kProgramNameLength = 24;

// Hex plus the four bytes as characters, as in 0x41424344 'ABCD'; non-printable bytes show as '.'.
std::string idText(VstInt32 id) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%08X '", static_cast<uint32_t>(id));
  std::string shown = text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
    shown += c >= 0x20 && c < 0x7F ? c : '.';
  }
  return shown + "'";
}

std::string lowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory, so "a.b/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  // Lowercased so ".FXP" and ".fxp" both match.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

PluginStateFile::Form PluginStateFile::formFor(const std::string& path) {
  const std::string extension = lowerExtension(path);
  if (extension == ".fxp") return Form::preset;
  if (extension == ".fxb") return Form::bank;
  return Form::rawChunk;
}

bool PluginStateFile::read(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // BoundedFile refuses files over kMaxFileBytes; its error text is passed through.
  BoundedFile file("chunk file", kMaxFileBytes);
  if (file.read(path, bytes)) return true;
  error = file.error();
  return false;
}

bool PluginStateFile::fail(std::string& error, const std::string& why) const {
  error = filePath + ": " + why;
  return false;
}

bool PluginStateFile::load(PluginHost& host, const std::vector<uint8_t>& bytes, bool keepProgram,
                           std::string& error) const {
  if (FxFile::looksLikeOne(bytes)) {
    FxFile file;
    std::string why;
    // Parse errors are prefixed with the file's path.
    if (!file.parse(bytes, why)) return fail(error, why);
    return load(host, file, keepProgram, error);
  }
  // A raw chunk: a bank first, then a single program.
  if (!(host.effect()->flags & effFlagsProgramChunks)) {
    error = plugin + ": the plug-in takes no chunks";
    return false;
  }
  // The bank form is tried first; the load fails only when both setChunk calls return 0.
  if (host.setChunk(bytes, false) == 0 && host.setChunk(bytes, true) == 0) {
    return fail(error, "the plug-in rejected the chunk (" + std::to_string(bytes.size()) + " bytes)");
  }
  return true;
}

// Writes into whichever program the plug-in has selected; bank loading selects it first.
bool PluginStateFile::loadProgram(PluginHost& host, const FxFile::Program& program, std::string& error) const {
  const AEffect& effect = *host.effect();
  if (program.opaque) {
    if (host.setChunk(program.chunk, true) == 0) {
      return fail(error, "the plug-in rejected the chunk (" + std::to_string(program.chunk.size()) + " bytes)");
    }
  } else {
    // A parameter list must match the plug-in's parameter count exactly, since values are set by
    // index.
    if (program.values.size() != static_cast<size_t>(effect.numParams)) {
      return fail(error, "holds " + std::to_string(program.values.size()) + " parameter values, " + plugin + " has " +
                             std::to_string(effect.numParams) + " parameters");
    }
    for (size_t i = 0; i < program.values.size(); ++i) host.setParameter(static_cast<VstInt32>(i), program.values[i]);
  }
  // Renamed only when the name differs: renaming may change more than the
  // name (Brakkum2 clears the bytes behind it).
  const std::string name = program.name.substr(0, kProgramNameLength);
  // An empty name leaves the plug-in's program name as it is.
  if (!name.empty() && name != host.programName()) host.setProgramName(name);
  return true;
}

bool PluginStateFile::load(PluginHost& host, const FxFile& file, bool keepProgram, std::string& error) const {
  const AEffect& effect = *host.effect();
  // Every check on ID and chunk support runs before the plug-in is changed.
  if (file.fxID != effect.uniqueID) {
    return fail(error, "made for another plug-in: the file's plug-in ID is " + idText(file.fxID) + ", " + plugin +
                           " has " + idText(effect.uniqueID));
  }
  const bool chunks = effect.flags & effFlagsProgramChunks;
  // A single FPCh program inside an FxBk bank is enough to need chunk support.
  const bool opaque = file.kind == FxFile::Kind::presetChunk || file.kind == FxFile::Kind::bankChunk ||
                      std::any_of(file.programs.begin(), file.programs.end(),
                                  [](const FxFile::Program& program) { return program.opaque; });
  if (opaque && !chunks) return fail(error, "holds a plug-in chunk, but " + plugin + " takes no chunks");
  if (!file.isBank()) return loadProgram(host, file.programs.front(), error);

  // With keepProgram, or with no currentProgram in the file (version 1), the selection ends where
  // it started.
  const auto selected = static_cast<VstInt32>(host.program());
  VstInt32 select = selected;
  if (file.currentProgram >= 0 && !keepProgram) {
    // Checked before anything is loaded, so an out-of-range selection changes nothing.
    if (file.currentProgram >= effect.numPrograms) {
      return fail(error, "byte 28: the bank's current program " + std::to_string(file.currentProgram) +
                             " does not exist (" + plugin + " has " + std::to_string(effect.numPrograms) + ")");
    }
    select = file.currentProgram;
  }
  if (file.kind == FxFile::Kind::bankChunk) {
    if (host.setChunk(file.chunk, false) == 0) {
      return fail(error, "the plug-in rejected the bank chunk (" + std::to_string(file.chunk.size()) + " bytes)");
    }
  } else {
    // Fewer programs than the plug-in has is accepted: only the first ones are overwritten.
    if (file.programs.size() > static_cast<size_t>(effect.numPrograms)) {
      return fail(error, "holds " + std::to_string(file.programs.size()) + " programs, " + plugin + " has " +
                             std::to_string(effect.numPrograms));
    }
    for (size_t i = 0; i < file.programs.size(); ++i) {
      // A failure part way through leaves earlier programs loaded and this program selected.
      host.setProgram(static_cast<VstInt32>(i));
      if (!loadProgram(host, file.programs[i], error)) return false;
    }
  }
  if (select != host.program()) host.setProgram(select);
  return true;
}

bool PluginStateFile::save(PluginHost& host, Form form, std::vector<uint8_t>& bytes, std::string& error) const {
  const AEffect& effect = *host.effect();
  const bool chunks = effect.flags & effFlagsProgramChunks;
  if (form == Form::rawChunk) {
    if (!chunks) {
      error = plugin + ": the plug-in gives no chunk";
      return false;
    }
    // The raw form saves the bank chunk (false), matching load's first try.
    bytes = host.getChunk(false);
    if (bytes.empty()) {
      error = plugin + ": the plug-in gave an empty chunk";
      return false;
    }
    return true;
  }

  FxFile file;
  file.fxID = effect.uniqueID;
  file.fxVersion = effect.version;
  const auto current = static_cast<VstInt32>(host.program());
  // The current program, as the plug-in's preset chunk or its values.
  const auto program = [&](FxFile::Program& record) {
    record.name = host.programName();
    record.opaque = chunks;
    record.paramCount = effect.numParams;
    if (chunks) {
      record.chunk = host.getChunk(true);
      if (record.chunk.empty()) {
        error = plugin + ": the plug-in gave an empty chunk";
        return false;
      }
    } else {
      record.values.resize(static_cast<size_t>(effect.numParams));
      for (VstInt32 i = 0; i < effect.numParams; ++i) record.values[static_cast<size_t>(i)] = host.getParameter(i);
    }
    return true;
  };

  if (form == Form::preset) {
    file.kind = chunks ? FxFile::Kind::presetChunk : FxFile::Kind::preset;
    file.version = 1;
    file.programs.emplace_back();
    if (!program(file.programs.back())) return false;
  } else {
    // Banks are always saved as version 2 so the selected program is kept.
    file.version = 2;
    file.currentProgram = current;
    if (chunks) {
      file.kind = FxFile::Kind::bankChunk;
      file.bankPrograms = effect.numPrograms;
      file.chunk = host.getChunk(false);
      if (file.chunk.empty()) {
        error = plugin + ": the plug-in gave an empty chunk";
        return false;
      }
    } else {
      file.kind = FxFile::Kind::bank;
      for (VstInt32 i = 0; i < effect.numPrograms; ++i) {
        // Each program is selected before it is read, so the plug-in's selection changes during
        // the save.
        if (i != host.program()) host.setProgram(i);
        file.programs.emplace_back();
        if (!program(file.programs.back())) return false;
      }
      if (current != host.program()) host.setProgram(current);
    }
  }
  bytes = file.bytes();
  return true;
}
