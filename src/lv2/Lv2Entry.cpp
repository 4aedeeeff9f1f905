// The LV2 entry point of a plug-in library: the build the library is made
// of as two plug-ins, the stereo one under the instrument's URI and the one
// with an output per voice under its Multi URI. The editor is the UI's own library, so
// this one takes the build without it (no window system linked in).
#include <lv2/core/lv2.h>

#include <string>

#include "InstrumentBuild.h"
#include "Lv2Plugin.h"

namespace {

Instrument* makeInstrument(double sampleRate) {
  return instrumentBuildWithoutEditor().make(sampleRate);
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const std::string multi = lv2ports::multiUri(instrumentBuildWithoutEditor().description.uri);
  static const LV2_Descriptor descriptors[] = {
      Lv2Plugin::describe<makeInstrument, false>(instrumentBuildWithoutEditor().description.uri),
      Lv2Plugin::describe<makeInstrument, true>(multi.c_str()),
  };
  return index < 2 ? &descriptors[index] : nullptr;
}
