// effSetChunk with any bytes, any size and either isPreset, one load after
// another. A chunk of a size the plug-in knows whose values are all finite
// is taken exactly; anything else is refused and changes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzPlugin.h"

namespace {

// True when every 32-bit float in bytes [from, to) of data is finite; with a
// stride of 360 only the value part of each Brakkum2 program record counts.
bool valuesFinite(const std::vector<uint8_t>& data, bool records) {
  for (size_t b = 0; b + 4 <= data.size(); b += 4) {
    if (records && b % 360 < 24) continue;
    float v;
    std::memcpy(&v, &data[b], 4);
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The chunk as the plug-in holds it after loading: every value within 0 to
// 1 (names as they were).
std::vector<uint8_t> heldInRange(std::vector<uint8_t> data, bool records) {
  for (size_t b = 0; b + 4 <= data.size(); b += 4) {
    if (records && b % 360 < 24) continue;
    float v;
    std::memcpy(&v, &data[b], 4);
    v = v > 1.0f ? 1.0f : v < 0.0f ? 0.0f : v;
    std::memcpy(&data[b], &v, 4);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::Plugin plugin;
  const bool programs = plugin.hasPrograms();
  const size_t valueBytes = 4 * static_cast<size_t>(plugin.numParams());
  const size_t bankBytes = programs ? 1440 : valueBytes;

  for (int step = 0; step < 8 && in.remaining_bytes() > 0; ++step) {
    if (programs && in.ConsumeBool()) plugin.dispatch(effSetProgram, 0, in.ConsumeIntegralInRange(0, 3));
    const bool preset = in.ConsumeBool();
    size_t bytes;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        bytes = in.ConsumeIntegralInRange<size_t>(0, 2048);
        break;
      case 1:
        bytes = valueBytes + in.ConsumeIntegralInRange<size_t>(0, 2) - 1;
        break;
      default:
        bytes = in.ConsumeBool() ? valueBytes : bankBytes;
        break;
    }
    // Mostly the plug-in's own chunk with a few bytes changed, so that loads
    // get past the size check; sometimes bytes straight from the input.
    std::vector<uint8_t> chunk;
    if (in.ConsumeBool()) {
      chunk = plugin.chunk(preset);
      chunk.resize(bytes);
      const int edits = in.ConsumeIntegralInRange<int>(0, 6);
      for (int i = 0; i < edits && bytes > 0; ++i) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, bytes - 1) & ~size_t{3};
        const float v = fuzz::anyFloat(in);
        if (at + 4 <= bytes) std::memcpy(&chunk[at], &v, 4);
      }
    } else {
      chunk = in.ConsumeBytes<uint8_t>(bytes);
      chunk.resize(bytes);
    }

    const std::vector<uint8_t> bankBefore = plugin.chunk(false);
    const std::vector<uint8_t> presetBefore = plugin.chunk(true);
    auto copy = std::make_unique<uint8_t[]>(bytes ? bytes : 1);
    if (bytes) std::memcpy(copy.get(), chunk.data(), bytes);
    const VstIntPtr result = plugin.dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(bytes), copy.get());

    // What a sound plug-in does with it.
    bool asPreset = false;
    bool asBank = false;
    if (programs) {
      asPreset = preset && bytes == valueBytes && valuesFinite(chunk, false);
      asBank = !asPreset && bytes == bankBytes && valuesFinite(chunk, true);
    } else {
      asBank = bytes == valueBytes && valuesFinite(chunk, false);
    }
    if (asPreset || asBank) {
      if (result != static_cast<VstIntPtr>(bytes)) fuzz::fail("a sound chunk was refused");
      if (plugin.chunk(asPreset) != heldInRange(chunk, asBank && programs))
        fuzz::fail("a loaded chunk does not read back as loaded (values held within 0 to 1)");
    } else {
      if (result != 0) fuzz::fail("a chunk of a wrong size or with NaN or infinity was taken");
      if (plugin.chunk(false) != bankBefore || plugin.chunk(true) != presetBefore)
        fuzz::fail("a refused chunk changed the state");
    }

    // Play what was loaded: finite values far out of range may make NaN,
    // which the end of the run must recover from.
    if (in.ConsumeBool()) {
      fuzz::EventList events;
      plugin.dispatch(effProcessEvents, 0, 0, events.build(in, fuzz::Plugin::kBlock));
      plugin.render(fuzz::Plugin::kBlock);
    }
  }
  plugin.recoverAndCheck();
  return 0;
}
