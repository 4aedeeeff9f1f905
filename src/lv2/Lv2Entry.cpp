// The LV2 entry point of a plug-in library: one plug-in, the build the
// library is made of, under its URI. The editor is the UI's own library, so
// this one takes the build without it (no window system linked in).
#include <lv2/core/lv2.h>

#include "InstrumentBuild.h"
#include "Lv2Plugin.h"

namespace {

Instrument* makeInstrument(double sampleRate) {
  return instrumentBuildWithoutEditor().make(sampleRate);
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor descriptor =
      Lv2Plugin::describe<makeInstrument>(instrumentBuildWithoutEditor().description.uri);
  return index == 0 ? &descriptor : nullptr;
}
