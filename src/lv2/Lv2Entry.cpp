// The LV2 entry point of a plug-in library: one plug-in, the build the
// library is made of (instrumentBuild()), under its URI.
#include <lv2/core/lv2.h>

#include "InstrumentBuild.h"
#include "Lv2Plugin.h"

namespace {

Instrument* makeInstrument(double sampleRate) {
  return instrumentBuild().make(sampleRate);
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor descriptor = Lv2Plugin::describe<makeInstrument>(instrumentBuild().description.uri);
  return index == 0 ? &descriptor : nullptr;
}
