// One instance of a plug-in library, driven through its AEffect record the
// way a host drives it. Each instance loads the library itself, so an
// instance created after the previous one closed starts from a freshly
// loaded library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VstInterface.h"

class CrossPlugin {
 public:
  // Loads the library and creates one instance; loaded() tells whether both
  // worked, error() says why not.
  explicit CrossPlugin(const std::string& path);
  ~CrossPlugin();
  CrossPlugin(const CrossPlugin&) = delete;
  CrossPlugin& operator=(const CrossPlugin&) = delete;

  bool loaded() const { return effect != nullptr; }
  const std::string& error() const { return message; }
  int numParams() const { return effect->numParams; }
  int numPrograms() const { return effect->numPrograms; }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
  void setParameter(int index, float value) { effect->setParameter(effect, index, value); }
  float getParameter(int index) { return effect->getParameter(effect, index); }

  // Hands the events to the plug-in as one event list, in the given order.
  void processEvents(std::vector<VstMidiEvent>& events);
  // Replacing process of both outputs; the plug-in has no inputs, but gets
  // two silent ones as hosts commonly pass.
  void process(float* left, float* right, int frames);

  // A copy of the bank (preset false) or program (preset true) chunk.
  std::vector<uint8_t> chunk(bool preset);
  VstIntPtr setChunk(std::vector<uint8_t> data, bool preset);

 private:
  static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);

  static constexpr int kMaxEvents = 256;
  // Same layout as VstEvents with room for kMaxEvents pointers.
  struct EventList {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[kMaxEvents] = {};
  };

  void* library = nullptr;
  AEffect* effect = nullptr;
  std::string message;
  EventList eventList;
  std::vector<float> silentInput;
};
