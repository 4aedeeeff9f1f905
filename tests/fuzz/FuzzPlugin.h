// What every fuzzer shares: one plug-in instance made the way the library's
// entry point makes it and driven only through its effect record, buffers sized
// exactly to what each call may touch (so AddressSanitizer sees any step
// past them), event lists built from the fuzzer's bytes, and the check that
// ends every run: once the values are sane again, the next notes sound finite.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "AudioEffect.h"
#include "VstInterface.h"

namespace fuzz {

// Stops the run as a crash, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

inline uint32_t bitsOf(float value) {
  return std::bit_cast<uint32_t>(value);
}

inline float floatOf(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// A float a hostile host might send: NaN and infinities, denormals, zero of
// both signs, the extremes, values just outside 0..1, plain values, or raw bits.
inline float anyFloat(FuzzedDataProvider& in) {
  static const uint32_t kSpecial[] = {
      0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FBFFFFFu,  // NaNs, quiet and signalling
      0x7F800000u, 0xFF800000u,                            // infinities
      0x00000001u, 0x807FFFFFu, 0x00800000u,               // denormals, smallest normal
      0x00000000u, 0x80000000u,                            // zeros
      0x7F7FFFFFu, 0xFF7FFFFFu, 0x5F800000u, 0x4E800000u,  // FLT_MAX, -FLT_MAX, 2^64, 2^30
      0x3F800000u, 0x3F800001u, 0xBF800000u, 0xBA83126Fu,  // 1, just over 1, -1, -0.001
  };
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return floatOf(kSpecial[in.ConsumeIntegralInRange<size_t>(0, std::size(kSpecial) - 1)]);
    case 1:
      return floatOf(in.ConsumeIntegral<uint32_t>());
    default:
      return static_cast<float>(in.ConsumeIntegralInRange<int>(0, 1000)) / 1000.0f;
  }
}

// Events the way a host (or a broken one) might list them: MIDI events with
// any bytes and frame offsets, events of other types that are allocated only
// as far as their type field, null entries, and counts that lie low.
class EventList {
 public:
  VstEvents* build(FuzzedDataProvider& in, int blockFrames) {
    events.clear();
    const int count = in.ConsumeIntegralInRange<int>(0, 24);
    std::vector<VstEvent*> pointers;
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
      const int kind = in.ConsumeIntegralInRange<int>(0, 9);
      if (kind == 0) {
        pointers.push_back(nullptr);
        continue;
      }
      const bool midi = kind >= 3;
      const VstInt32 type = midi ? kVstMidiType : (kind == 1 ? kVstSysExType : in.ConsumeIntegral<VstInt32>());
      // A MIDI event is a whole VstMidiEvent; anything else only its first
      // two fields: the plug-in has no business reading further.
      const size_t bytes = type == kVstMidiType ? sizeof(VstMidiEvent) : 2 * sizeof(VstInt32);
      events.push_back(std::make_unique<unsigned char[]>(bytes));
      unsigned char* raw = events.back().get();
      std::memset(raw, 0, bytes);
      std::memcpy(raw, &type, sizeof(type));
      const VstInt32 byteSize =
          in.ConsumeBool() ? static_cast<VstInt32>(sizeof(VstMidiEvent)) : in.ConsumeIntegral<VstInt32>();
      std::memcpy(raw + sizeof(VstInt32), &byteSize, sizeof(byteSize));
      if (type == kVstMidiType) {
        auto* event = reinterpret_cast<VstMidiEvent*>(raw);
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
          case 0:
            event->deltaFrames = in.ConsumeIntegral<VstInt32>();
            break;
          case 1:
            event->deltaFrames = in.ConsumeIntegralInRange<VstInt32>(-blockFrames, 4 * blockFrames);
            break;
          default:
            event->deltaFrames = in.ConsumeIntegralInRange<VstInt32>(0, blockFrames - 1);
            break;
        }
        event->flags = in.ConsumeIntegral<VstInt32>();
        // Mostly note-ons, on any channel; otherwise any bytes, running
        // status (a data byte first) included.
        if (in.ConsumeBool()) {
          event->midiData[0] = static_cast<char>(0x90 | in.ConsumeIntegralInRange<int>(0, 15));
          event->midiData[1] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
          event->midiData[2] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
        } else {
          for (char& byte : event->midiData) byte = static_cast<char>(in.ConsumeIntegral<uint8_t>());
        }
      }
      pointers.push_back(reinterpret_cast<VstEvent*>(raw));
    }
    // The list holds exactly the entries it has; its count may say fewer.
    const size_t listBytes = offsetof(VstEvents, events) + sizeof(VstEvent*) * pointers.size();
    list = std::make_unique<unsigned char[]>(listBytes < sizeof(VstEvents) ? sizeof(VstEvents) : listBytes);
    auto* result = reinterpret_cast<VstEvents*>(list.get());
    const int stated = static_cast<int>(pointers.size());
    result->numEvents = in.ConsumeBool() ? stated : in.ConsumeIntegralInRange<int>(INT32_MIN, stated);
    result->reserved = 0;
    if (!pointers.empty()) std::memcpy(result->events, pointers.data(), sizeof(VstEvent*) * pointers.size());
    return result;
  }

 private:
  std::vector<std::unique_ptr<unsigned char[]>> events;
  std::unique_ptr<unsigned char[]> list;
};

class Plugin {
 public:
  static constexpr int kBlock = 256;

  Plugin() {
    // As the entry point does; its own file also defines `main`, which an
    // executable cannot take.
    AudioEffect* object = createEffectInstance(quietHost);
    if (!object) fail("createEffectInstance gave nothing");
    e = object->getAeffect();
    if (!e || e->magic != kEffectMagic) fail("the object gave no effect record");
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, kBlock);
    dispatch(effMainsChanged, 0, 1);
    defaults = chunk(false);
  }
  ~Plugin() {
    if (e && dispatch(effClose) != 1) fail("effClose did not answer 1");
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  AEffect* effect() const { return e; }
  bool isOpen() const { return e != nullptr; }
  // The record is gone once effClose has run.
  void closed() { e = nullptr; }
  int numParams() const { return e->numParams; }
  bool hasPrograms() const { return e->numPrograms > 1; }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
  }

  // A copy of what effGetChunk hands out; reading it all is itself a check.
  std::vector<uint8_t> chunk(bool preset) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data) fail("effGetChunk gave nothing");
    return std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  }

  // One process call into buffers of exactly `frames` samples (one sample for
  // a count below 1, which must stay as it was). True when all is finite.
  bool render(VstInt32 frames) {
    const size_t size = frames > 0 ? static_cast<size_t>(frames) : 1;
    auto left = std::make_unique<float[]>(size);
    auto right = std::make_unique<float[]>(size);
    left[0] = right[0] = 7.0f;
    float* outputs[2] = {left.get(), right.get()};
    e->processReplacing(e, nullptr, outputs, frames);
    if (frames <= 0) {
      if (left[0] != 7.0f || right[0] != 7.0f) fail("a process call without frames wrote samples");
      return true;
    }
    bool finite = true;
    for (size_t i = 0; i < size; ++i) finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
    return finite;
  }

  // Sane values again (the factory state and a real sample rate), a note for
  // every number, and a few blocks: nothing the run did may still make
  // NaN or infinity.
  void recoverAndCheck() {
    if (!e) return;
    std::vector<uint8_t> copy = defaults;
    if (dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()) !=
        static_cast<VstIntPtr>(copy.size()))
      fail("the factory chunk was refused");
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    std::vector<VstMidiEvent> notes(128);
    std::vector<VstEvent*> pointers;
    for (int n = 0; n < 128; ++n) {
      VstMidiEvent& note = notes[static_cast<size_t>(n)];
      note = VstMidiEvent{};
      note.type = kVstMidiType;
      note.byteSize = sizeof(VstMidiEvent);
      note.midiData[0] = static_cast<char>(0x90);
      note.midiData[1] = static_cast<char>(n);
      note.midiData[2] = 100;
      pointers.push_back(reinterpret_cast<VstEvent*>(&note));
    }
    std::vector<unsigned char> list(offsetof(VstEvents, events) + sizeof(VstEvent*) * pointers.size());
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = static_cast<VstInt32>(pointers.size());
    std::memcpy(events->events, pointers.data(), sizeof(VstEvent*) * pointers.size());
    dispatch(effProcessEvents, 0, 0, events);
    // Longer than the longest reverb delay, so whatever it held has come out.
    for (int b = 0; b < 8; ++b)
      if (!render(kBlock)) fail("NaN or infinity after the values were sane again and every voice restarted");
  }

 private:
  AEffect* e = nullptr;
  std::vector<uint8_t> defaults;
};

}  // namespace fuzz
