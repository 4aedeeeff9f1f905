// Brakkum2's program store: the records of every program in one block, which
// is at the same time the bank chunk the host saves and restores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ProgramRecord.h"

class ProgramBank {
 public:
  /// A bank of programCount records (zero-filled) of paramCount values each.
  ProgramBank(int32_t programCount, int32_t paramCount);

  int32_t getProgramCount() const { return programCount; }
  int32_t getParamCount() const { return paramCount; }
  /// Size of the whole block in bytes: programCount x 360.
  int32_t byteSize() const { return programCount * static_cast<int32_t>(sizeof(ProgramRecord)); }

  /// The block of all records, program 0 first.
  ProgramRecord* getRecords() { return records.get(); }
  ProgramRecord& record(int32_t program) { return records[static_cast<size_t>(program)]; }
  /// The paramCount values of one program.
  float* values(int32_t program) { return record(program).values; }

  /// Copies a whole bank (byteSize() bytes, names included) from data, which
  /// may be this bank's own block. Values are held within 0 to 1
  /// (ValueChecks::clampToRange).
  void loadBank(const void* data);
  /// Copies paramCount values from data into one program; its name stays.
  void loadValues(int32_t program, const void* data);
  /// Zero-fills the program's name field, then copies at most 24 characters.
  void setName(int32_t program, const char* text);

 private:
  int32_t programCount;
  int32_t paramCount;
  std::unique_ptr<ProgramRecord[]> records;
};
