// effProcessEvents with any event list: events of every type and claimed
// size, null entries, counts that lie low, frame offsets before, inside and
// far beyond the block, any status and data bytes. With the factory values
// no event may make the plug-in sound NaN or infinity, or read past an event.
#include <cstddef>
#include <cstdint>

#include "FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::Plugin plugin;
  fuzz::EventList events;
  for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
    // Sane edits now and then, so the note numbers of Trommex's voices move.
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
      plugin.effect()->setParameter(plugin.effect(), in.ConsumeIntegralInRange(0, plugin.numParams() - 1),
                                    static_cast<float>(in.ConsumeIntegralInRange(0, 100)) / 100.0f);
    const VstInt32 frames = in.ConsumeIntegralInRange<VstInt32>(1, 700);
    plugin.dispatch(effProcessEvents, 0, 0, events.build(in, frames));
    const int blocks = in.ConsumeIntegralInRange<int>(0, 3);
    for (int b = 0; b < blocks; ++b)
      if (!plugin.render(frames)) fuzz::fail("sane values and events made NaN or infinity");
  }
  plugin.recoverAndCheck();
  return 0;
}
