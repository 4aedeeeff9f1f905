// The LV2 entry point of Brakkum2.
#include <lv2/core/lv2.h>

#include <new>

#include "Drum2Instrument.h"
#include "Lv2Plugin.h"
#include "PluginUris.h"

namespace {

// Nothrow new gives null when allocation fails, and the catch turns anything the constructor
// throws into null, so Lv2Plugin::create refuses the instance.
Instrument* makeBrakkum2(double sampleRate) {
  try {
    return new (std::nothrow) Drum2Instrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor descriptor = Lv2Plugin::describe<makeBrakkum2>(pluginuris::kBrakkum2);
  return index == 0 ? &descriptor : nullptr;
}
