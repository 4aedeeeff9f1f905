// Parameter values of every kind (NaN, infinities, denormals, extremes, raw
// bits) at any index, sample rates of every kind, then notes and blocks. A
// non-finite value is ignored, a finite one at a parameter index is stored
// bit for bit (zero as either zero), and once the values are sane again the
// next notes sound finite.
#include <cstddef>
#include <cstdint>

#include "FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::Plugin plugin;
  fuzz::EventList events;
  AEffect* e = plugin.effect();
  const int numParams = plugin.numParams();
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, fuzz::anyFloat(in));
        break;
      case 1:
        plugin.dispatch(effProcessEvents, 0, 0, events.build(in, fuzz::Plugin::kBlock));
        break;
      case 2:
      case 3:
        plugin.render(in.ConsumeIntegralInRange<VstInt32>(1, 600));
        break;
      case 4:
        if (plugin.hasPrograms()) plugin.dispatch(effSetProgram, 0, in.ConsumeIntegralInRange(0, 3));
        break;
      default: {
        const VstInt32 index = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? in.ConsumeIntegral<VstInt32>()
                                                                          : in.ConsumeIntegralInRange(0, numParams - 1);
        const float value = fuzz::anyFloat(in);
        const bool inRange = index >= 0 && index < numParams;
        const uint32_t before = fuzz::bitsOf(e->getParameter(e, index));
        e->setParameter(e, index, value);
        const uint32_t after = fuzz::bitsOf(e->getParameter(e, index));
        if (!inRange) {
          if (after != 0) fuzz::fail("a parameter outside the range read other than 0");
        } else if (!std::isfinite(value)) {
          if (after != before) fuzz::fail("a NaN or infinite value was stored");
        } else {
          // Held within 0 to 1, values in range bit for bit. Brakkum2 keeps
          // its stored value when the new one compares equal, so a zero may
          // keep the other zero's sign.
          const float held = value > 1.0f ? 1.0f : value < 0.0f ? 0.0f : value;
          if (held != 0.0f ? after != fuzz::bitsOf(held) : fuzz::floatOf(after) != 0.0f)
            fuzz::fail("a finite value was not stored within 0 to 1, bit for bit in range");
        }
        break;
      }
    }
  }
  plugin.recoverAndCheck();
  return 0;
}
