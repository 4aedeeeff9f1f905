/*
 * Loads a plug-in library with dlopen, finds VSTPluginMain and calls it with a small host callback
 * to get the AEffect record, then passes dispatcher, event, process and chunk calls straight to
 * that record. The destructor switches the effect off and closes it before unloading the library,
 * because the record's code lives in that library.
 */
#include "CrossPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>

// These pin the VstEvents layout that the header's EventList copies: numEvents, then one
// pointer-sized reserved slot, then the pointer array.
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, events) == sizeof(VstIntPtr) * 2);

using EntryPoint = AEffect* (*)(audioMasterCallback);

CrossPlugin::CrossPlugin(const std::string& path) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's text.
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    message = dlerror();
    return;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
  if (entry == nullptr) {
    message = "no VSTPluginMain in " + path;
    return;
  }
  effect = entry(&CrossPlugin::hostCallback);
  if (effect == nullptr) {
    message = "VSTPluginMain returned no effect";
  } else if (effect->magic != kEffectMagic) {
    message = "effect record without the magic number";
    // Resetting to null makes loaded() report failure and keeps the destructor from dispatching to
    // the record.
    effect = nullptr;
  }
}

CrossPlugin::~CrossPlugin() {
  if (effect != nullptr) {
    // Value 0 switches the plug-in off before effClose.
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
  }
  if (library != nullptr) {
    dlclose(library);
  }
}

VstIntPtr CrossPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void CrossPlugin::processEvents(std::vector<VstMidiEvent>& events) {
  // Events past kMaxEvents are dropped: 300 events hand over only the first 256.
  int count = std::min(static_cast<int>(events.size()), kMaxEvents);
  eventList.numEvents = count;
  for (int i = 0; i < count; ++i) {
    eventList.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
  }
  dispatch(effProcessEvents, 0, 0, &eventList);
}

void CrossPlugin::process(float* left, float* right, int frames) {
  // The silent buffer only grows, and both inputs share it.
  if (silentInput.size() < static_cast<size_t>(frames)) {
    silentInput.assign(frames, 0.0f);
  }
  float* inputs[2] = {silentInput.data(), silentInput.data()};
  float* outputs[2] = {left, right};
  effect->processReplacing(effect, inputs, outputs, frames);
}

std::vector<uint8_t> CrossPlugin::chunk(bool preset) {
  void* data = nullptr;
  VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
  // A null pointer or a size of zero or less gives an empty vector.
  if (data == nullptr || size <= 0) {
    return {};
  }
  auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

VstIntPtr CrossPlugin::setChunk(std::vector<uint8_t> data, bool preset) {
  return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(data.size()), data.data());
}

VstIntPtr VSTCALLBACK CrossPlugin::hostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/,
                                                VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
  // Only the version and the MIDI request get an answer; every other opcode gets 0.
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}
