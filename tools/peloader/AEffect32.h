// The effect record as a 32-bit plug-in lays it out: the same fields as
// AEffect, with every pointer a 32-bit address in the emulated process.
#pragma once

#include <cstddef>
#include <cstdint>

struct AEffect32 {
  int32_t magic;
  uint32_t dispatcher;
  uint32_t process;
  uint32_t setParameter;
  uint32_t getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  uint32_t resvd1;
  uint32_t resvd2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  uint32_t object;
  uint32_t user;
  int32_t uniqueID;
  int32_t version;
  uint32_t processReplacing;
  uint32_t processDoubleReplacing;
  char future[56];
};
static_assert(sizeof(AEffect32) == 144);
static_assert(offsetof(AEffect32, ioRatio) == 60 && offsetof(AEffect32, object) == 64);
static_assert(offsetof(AEffect32, uniqueID) == 72 && offsetof(AEffect32, processReplacing) == 80);
