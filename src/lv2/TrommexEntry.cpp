// The LV2 entry point of a Trommex build: the per-note build answers with
// its URI, the fixed-note build (TROMMEX_FIXED_NOTE=1) with its own.
#include <lv2/core/lv2.h>

#include <new>

#include "DrumInstrument.h"
#include "Lv2Plugin.h"
#include "PluginUris.h"

namespace {

Instrument* makeTrommex(double sampleRate) {
  try {
    return new (std::nothrow) DrumInstrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor descriptor =
      Lv2Plugin::describe<makeTrommex>(trommex::kFixedNote ? pluginuris::kTrommexFixed : pluginuris::kTrommex);
  return index == 0 ? &descriptor : nullptr;
}
