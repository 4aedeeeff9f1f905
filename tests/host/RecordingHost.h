// Stands in for the host in the interface-layer tests: every request a
// plug-in sends is recorded, and each is answered with one settable value.
#pragma once

#include <vector>

#include "VstInterface.h"

struct HostCall {
  AEffect* effect;
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;
  float opt;
  int order;  // position among everything the test recorded
};

struct RecordingHost {
  static inline std::vector<HostCall> calls;
  static inline VstIntPtr answer = 0;
  // Shared clock, so a test can order host requests against plug-in calls.
  static inline int clock = 0;

  static void reset() {
    calls.clear();
    answer = 0;
    clock = 0;
  }

  static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt) {
    calls.push_back({effect, opcode, index, value, ptr, opt, clock++});
    return answer;
  }
};
