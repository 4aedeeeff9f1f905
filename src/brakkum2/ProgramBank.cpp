/*
 * Stores every program's name and values in one block of ProgramRecords and fills it from chunk
 * bytes, clamping each value on the way in.
 */
#include "ProgramBank.h"

#include <cassert>
#include <cstring>

#include "RelaxedAccess.h"
#include "ValueChecks.h"

using namespace brakkum2;

ProgramBank::ProgramBank(int32_t programCount, int32_t paramCount)
    : programCount(programCount),
      paramCount(paramCount),
      records(std::make_unique<ProgramRecord[]>(static_cast<size_t>(programCount))) {
  assert(paramCount == kNumParams && "a record holds exactly one voice set of values");
}

void ProgramBank::loadValues(int32_t program, const void* data) {
  // Value by value: the audio thread reads these while a block renders.
  const auto* bytes = static_cast<const unsigned char*>(data);
  float* target = values(program);
  for (int32_t k = 0; k < paramCount; ++k) {
    float value;
    // memcpy reads each float from chunk bytes that need not be aligned.
    std::memcpy(&value, bytes + sizeof(float) * static_cast<size_t>(k), sizeof(value));
    storeRelaxed(target[k], ValueChecks::clampToRange(value));
  }
}

void ProgramBank::loadBank(const void* data) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int32_t p = 0; p < programCount; ++p) {
    const unsigned char* source = bytes + sizeof(ProgramRecord) * static_cast<size_t>(p);
    // memmove, not memcpy: data may be this very block, and the name then overlaps itself.
    std::memmove(record(p).name, source, sizeof(ProgramRecord::name));
    loadValues(p, source + offsetof(ProgramRecord, values));
  }
}

void ProgramBank::setName(int32_t program, const char* text) {
  char* name = record(program).name;
  // Zeroing first leaves a terminator after any name shorter than 24 characters.
  std::memset(name, 0, sizeof(ProgramRecord::name));
  if (!text) return;
  // A null text leaves an empty name; a longer text is cut at 24 characters.
  for (size_t i = 0; i < sizeof(ProgramRecord::name) && text[i]; ++i) name[i] = text[i];
}
