// One program as it sits in the bank and in the bank chunk: a 24-byte name
// field, then the 84 parameter values as little-endian 32-bit floats.
#pragma once

#include <bit>
#include <cstddef>
#include <string>

#include "Brakkum2Config.h"

struct ProgramRecord {
  /// Up to 24 characters, ended by a zero when shorter; a 24-character name
  /// has no terminator inside the field. Bytes behind the terminator carry
  /// no meaning.
  char name[brakkum2::kProgramNameSize];
  /// Parameter k of the program.
  float values[brakkum2::kNumParams];
};

static_assert(sizeof(ProgramRecord) == 360, "a program record is 360 bytes in the chunk");
static_assert(offsetof(ProgramRecord, values) == 24, "values follow the 24-byte name field");
static_assert(std::endian::native == std::endian::little, "the chunk stores floats little-endian");

/// A program's name field (24 bytes) as text: up to its first zero, all 24
/// characters when it has none.
inline std::string programNameText(const char* field) {
  size_t length = 0;
  while (length < brakkum2::kProgramNameSize && field[length] != '\0') ++length;
  return std::string(field, length);
}
