// The preset (.fxp) and bank (.fxb) files VST 2.4 hosts exchange, read and
// written field by field. Every header field is a big-endian 32-bit value:
//
//   preset  0 'CcnK'  4 byteSize (bytes after this field)  8 'FxCk' or 'FPCh'
//          12 version (1)  16 fxID (the plug-in's unique ID)  20 fxVersion
//          24 numParams  28 prgName[28]
//          56 FxCk: numParams floats | FPCh: chunkSize, then the chunk at 60
//   bank    0 'CcnK'  4 byteSize  8 'FxBk' or 'FBCh'  12 version (1 or 2)
//          16 fxID  20 fxVersion  24 numPrograms
//          28 version 2: currentProgram, then 124 reserved bytes;
//             version 1: 128 reserved bytes
//         156 FxBk: numPrograms presets, each a whole 'CcnK' record as above
//             | FBCh: chunkSize, then the chunk at 160
//
// Reading checks every size against the file and the header: a cut-off
// file, a size field that disagrees with what follows or a count out of
// bounds is refused with the byte offset of the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FxFile {
 public:
  // FxCk: a program as a parameter list; FPCh: a program as the plug-in's
  // opaque chunk; FxBk: a bank of FxCk (or FPCh) programs; FBCh: a bank as
  // the plug-in's opaque chunk.
  enum class Kind { preset, presetChunk, bank, bankChunk };

  struct Program {
    std::string name;  // prgName, up to 27 characters
    int32_t fxID = 0;  // a bank's programs carry their own
    int32_t fxVersion = 0;
    bool opaque = false;         // FPCh: chunk holds the program
    int32_t paramCount = 0;      // numParams (FxCk: values.size())
    std::vector<float> values;   // FxCk: one value per parameter
    std::vector<uint8_t> chunk;  // FPCh
  };

  static constexpr size_t kPresetHeaderBytes = 56;
  static constexpr size_t kBankHeaderBytes = 156;
  static constexpr size_t kNameBytes = 28;
  // More parameters or programs than a host takes from any plug-in.
  static constexpr int32_t kMostEntries = 4096;

  // Whether the bytes start like a preset or bank file ('CcnK').
  static bool looksLikeOne(const std::vector<uint8_t>& bytes);
  // The four characters of a kind ("FxCk", ...).
  static const char* magicOf(Kind kind);
  // "preset (parameter list, FxCk)" and the like.
  static std::string describe(Kind kind);

  // Reads a whole file. False with error set ("byte 24: ...") when the
  // bytes are no preset or bank file or do not hold together.
  bool parse(const std::vector<uint8_t>& bytes, std::string& error);
  // The file these fields make (sizes computed, reserved bytes zero).
  std::vector<uint8_t> bytes() const;

  bool isBank() const { return kind == Kind::bank || kind == Kind::bankChunk; }

  Kind kind = Kind::presetChunk;
  int32_t version = 1;
  int32_t fxID = 0;
  int32_t fxVersion = 0;
  // Version 2 banks: the program the host had selected (-1: none given).
  int32_t currentProgram = -1;
  // A preset: its one program. FxBk: every program of the bank.
  std::vector<Program> programs;
  // FBCh: the bank's chunk and how many programs the header counts.
  std::vector<uint8_t> chunk;
  int32_t bankPrograms = 0;
};
