// One VST 2.4 effect created by a 32-bit plug-in DLL running in a PeLoader
// process, driven in the plug-in's own terms: the entry point is called
// with a host callback, the effect record is read from emulated memory in
// its 32-bit layout, and the record's entries are called with cdecl
// arguments (getParameter's float comes back in ST0). Audio buffers,
// events, chunks and texts are copied between the host and emulated
// memory. Pointers in dispatch() and in the host callback are emulated
// addresses. Any failure in the emulated code throws PeError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AEffect32.h"
#include "VstInterface.h"

class PeLoader;
class X86Machine;

class EmulatedPlugin {
 public:
  // The plug-in's requests: (effect address, opcode, index, value, ptr address, opt) -> answer.
  using HostCallback =
      std::function<int32_t(uint32_t effect, int32_t opcode, int32_t index, int32_t value, uint32_t ptr, float opt)>;

  // Calls the entry point at entry (an export of a module loaded by loader)
  // with a callback that reaches callback. created() tells whether it
  // returned an effect.
  EmulatedPlugin(PeLoader& loader, uint32_t entry, HostCallback callback);
  ~EmulatedPlugin();
  EmulatedPlugin(const EmulatedPlugin&) = delete;
  EmulatedPlugin& operator=(const EmulatedPlugin&) = delete;

  bool created() const { return effect != 0; }
  uint32_t address() const { return effect; }
  // The address the plug-in got as its host callback.
  uint32_t callbackAddress() const { return callbackStub; }
  // A fresh copy of the effect record.
  AEffect32 record() const;
  X86Machine& machine();
  PeLoader& loader() { return owner; }

  int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, uint32_t ptr = 0, float opt = 0.0f);
  // Opcodes that fill a text buffer (names, labels, displays, vendor...):
  // the plug-in writes into a zeroed 256-byte buffer, the text comes back.
  std::string dispatchText(int32_t opcode, int32_t index = 0, int32_t* result = nullptr);
  // Opcodes that read a text (effSetProgramName, effCanDo, effString2Parameter).
  int32_t dispatchWithText(int32_t opcode, int32_t index, const std::string& text);
  void setParameter(int32_t index, float value);
  float getParameter(int32_t index);

  // The three process entries: buffers (numInputs and numOutputs of them,
  // from the record) are copied in, processed and the outputs copied back.
  // A block may take the budget of an ordinary call plus this many
  // instructions per frame (the plug-ins here need under a thousand).
  static constexpr uint64_t kRenderBudgetPerFrame = 50'000;
  static uint64_t renderBudget(int32_t frames);
  void process(const float* const* inputs, float* const* outputs, int32_t frames);
  void processReplacing(const float* const* inputs, float* const* outputs, int32_t frames);
  void processDoubleReplacing(const double* const* inputs, double* const* outputs, int32_t frames);

  // effProcessEvents with a copy of a host event list (MIDI events only);
  // the copy stays valid until the next call, as hosts keep theirs.
  int32_t processEvents(const VstEvents& events);
  // effGetChunk: a copy of the chunk the plug-in hands out (empty for none).
  std::vector<uint8_t> getChunk(bool preset);
  // effSetChunk with a copy of data.
  int32_t setChunk(const std::vector<uint8_t>& data, bool preset);
  // effClose; the effect is gone afterwards (created() turns false).
  int32_t close();

  // A block of emulated heap that lives as long as this object (or until
  // released), for callers that pass their own records.
  uint32_t allocate(uint32_t size);
  void release(uint32_t address);

 private:
  void processAny(uint32_t entry, const void* const* inputs, void* const* outputs, int32_t frames, uint32_t sampleSize);
  uint32_t ensure(uint32_t& block, uint32_t& capacity, uint32_t size);

  PeLoader& owner;
  HostCallback hostCallback;
  uint32_t callbackStub = 0;
  uint32_t effect = 0;
  uint32_t text = 0;
  uint32_t audio = 0, audioCapacity = 0;
  uint32_t events = 0, eventsCapacity = 0;
  std::vector<uint32_t> owned;
  std::shared_ptr<HostCallback*> alive;
};
