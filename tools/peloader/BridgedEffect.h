// A 32-bit plug-in's effect seen through a native AEffect: a host of this
// machine calls the record's entries as it would a native plug-in's, and
// each call is carried into the emulated process with its pointers
// translated (texts, chunks, events, rectangles, speaker and pin records
// copied across, audio buffers copied in and out); the plug-in's requests
// come back to the host's callback the same way. The record's numbers
// follow the emulated record after every call. A failure inside the
// emulated plug-in throws PeError out of the entry that was called.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EmulatedPlugin.h"
#include "VstInterface.h"

class BridgedLibrary;

class BridgedEffect {
 public:
  // Calls the emulated entry point; effect() is null when it returned none.
  BridgedEffect(BridgedLibrary& library, uint32_t entry, audioMasterCallback host);
  ~BridgedEffect();
  BridgedEffect(const BridgedEffect&) = delete;
  BridgedEffect& operator=(const BridgedEffect&) = delete;

  AEffect* effect() { return plugin && plugin->created() ? &proxy.record : nullptr; }
  bool closed() const { return isClosed; }

 private:
  // The host gets &record; the record sits first, so the entries find their bridge from it.
  struct Proxy {
    AEffect record;
    BridgedEffect* owner;
  };

  static BridgedEffect& of(AEffect* e);
  static VstIntPtr VSTCALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                             float opt);
  static void VSTCALLBACK processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
  static void VSTCALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
  static void VSTCALLBACK processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, VstInt32 frames);
  static void VSTCALLBACK setParameterEntry(AEffect* e, VstInt32 index, float value);
  static float VSTCALLBACK getParameterEntry(AEffect* e, VstInt32 index);

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  int32_t request(uint32_t effect, int32_t opcode, int32_t index, int32_t value, uint32_t ptr, float opt);
  void syncRecord();
  uint32_t scratch(uint32_t size);
  void copyIn(uint32_t address, const void* data, size_t size);
  void copyOut(void* data, uint32_t address, size_t size);

  BridgedLibrary& library;
  audioMasterCallback host;
  std::unique_ptr<EmulatedPlugin> plugin;
  Proxy proxy{};
  bool isClosed = false;
  uint32_t effectAddress = 0;
  uint32_t scratchBlock = 0, scratchSize = 0;
  uint32_t hostRecords = 0;  // emulated copies of records the host hands the plug-in (time info, directory)
  std::vector<uint8_t> chunk;
  ERect rect{};
  std::vector<uint8_t> speakers[2];
  std::vector<uint8_t> hostEvents;
};
