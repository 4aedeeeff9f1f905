// A plug-in's saved state as a file, loaded into an open plug-in or saved
// from one: the raw chunk as the plug-in hands it out, or a preset (.fxp)
// or bank (.fxb) file (FxFile), told apart by the file's first bytes when
// loading and by the name's extension when saving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FxFile.h"

class PluginHost;

class PluginStateFile {
 public:
  // Our chunks are far smaller (Brakkum2's bank is 1440 bytes, 1600 as a
  // bank file); the room is for other plug-ins' banks.
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  enum class Form { rawChunk, preset, bank };
  // .fxp: preset, .fxb: bank (any case), anything else: the raw chunk.
  static Form formFor(const std::string& path);

  // The file's bytes (a regular file of at most kMaxFileBytes). False with
  // error set ("PATH: why") otherwise.
  static bool read(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

  // `path` and `pluginName` name the file and the plug-in in messages.
  PluginStateFile(std::string path, std::string pluginName)
      : filePath(std::move(path)), plugin(std::move(pluginName)) {}

  // Loads the bytes of the file into the plug-in: a preset or bank file
  // when they start with 'CcnK', else a raw chunk (tried as a bank, then
  // as a program). keepProgram: the program selected now stays selected
  // (a version 2 bank names the program to select otherwise). False with
  // error set when the file is damaged, made for another plug-in, or
  // refused by it.
  bool load(PluginHost& host, const std::vector<uint8_t>& bytes, bool keepProgram, std::string& error) const;
  bool load(PluginHost& host, const FxFile& file, bool keepProgram, std::string& error) const;

  // The plug-in's state in the given form: the raw chunk (bank), or a
  // preset or bank file holding the plug-in's chunks (FPCh, FBCh), or its
  // parameter lists (FxCk, FxBk) when it has no chunks. False with error
  // set when the plug-in gives no chunk for the raw form.
  bool save(PluginHost& host, Form form, std::vector<uint8_t>& bytes, std::string& error) const;

 private:
  bool loadProgram(PluginHost& host, const FxFile::Program& program, std::string& error) const;
  bool fail(std::string& error, const std::string& why) const;

  std::string filePath;
  std::string plugin;
};
