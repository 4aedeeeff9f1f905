// Any opcode with any index, value and opt, its ptr either null or a buffer
// of exactly the size that opcode may use; process calls of any length in
// between. The record's entries must survive all of it, and afterwards the
// plug-in must sound sane once its values are.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzPlugin.h"
#include "OpcodePointers.h"

namespace {

// Bytes an opcode's ptr may be used for (0: the call must not get a buffer,
// it is null or a handle). Records of the interface the plug-ins leave to the
// base class get their full layout size.
size_t ptrBytes(VstInt32 opcode) {
  if (const uint32_t text = textOutSize(opcode)) return text;
  if (const uint32_t record = recordSize(opcode)) return record;
  switch (opcode) {
    case effEditGetRect:
    case effGetChunk:
    case effGetSpeakerArrangement:
      return sizeof(void*);
    case effEditOpen:
      return 0;  // a window handle
    case effSetSpeakerArrangement:
      return 8 + 112 * 8;  // an arrangement of eight speakers
    default:
      return 256;  // opaque or unused: a modest block
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::Plugin plugin;
  fuzz::EventList events;
  for (int step = 0; step < 48 && in.remaining_bytes() > 0 && plugin.isOpen(); ++step) {
    const int action = in.ConsumeIntegralInRange<int>(0, 9);
    if (action == 0) {
      VstInt32 frames = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(-300, 1100)
                                         : in.ConsumeIntegralInRange<VstInt32>(INT32_MIN, 0);
      plugin.render(frames);
      continue;
    }
    AEffect* e = plugin.effect();
    if (action == 1) {
      e->setParameter(e, in.ConsumeIntegralInRange<VstInt32>(-2, plugin.numParams() + 1), fuzz::anyFloat(in));
      continue;
    }
    if (action == 2) {
      e->getParameter(e, in.ConsumeIntegral<VstInt32>());
      continue;
    }
    if (action == 3) {
      // The two deprecated process entries must leave the buffers alone.
      float left = 3.0f, right = 3.0f;
      float* outputs[2] = {&left, &right};
      e->process(e, nullptr, outputs, 1);
      double dl = 3.0, dr = 3.0;
      double* doubles[2] = {&dl, &dr};
      e->processDoubleReplacing(e, nullptr, doubles, 1);
      if (left != 3.0f || right != 3.0f || dl != 3.0 || dr != 3.0) fuzz::fail("a deprecated process entry wrote");
      continue;
    }

    const VstInt32 opcode =
        in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<VstInt32>() : in.ConsumeIntegralInRange(-2, 81);
    const VstInt32 index = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 120) : in.ConsumeIntegral<VstInt32>();
    VstIntPtr value =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<VstIntPtr>(-2, 2000) : in.ConsumeIntegral<VstIntPtr>();
    const float opt = fuzz::anyFloat(in);
    const bool null = in.ConsumeIntegralInRange<int>(0, 5) == 0;

    if (opcode == effClose) {
      if (plugin.dispatch(effClose, index, value, nullptr, opt) != 1) fuzz::fail("effClose did not answer 1");
      plugin.closed();
      break;
    }

    std::unique_ptr<unsigned char[]> buffer;
    std::vector<unsigned char> text;
    void* ptr = nullptr;
    std::unique_ptr<void*> valueSlot;
    if (opcode == effProcessEvents) {
      if (!null) ptr = events.build(in, fuzz::Plugin::kBlock);
    } else if (opcode == effSetChunk) {
      // value is the byte count: the buffer holds exactly that many.
      const size_t bytes = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 1600)
                                            : std::vector<size_t>{336, 416, 448, 1440}[in.ConsumeIntegralInRange(0, 3)];
      value = static_cast<VstIntPtr>(bytes);
      std::vector<uint8_t> bytesIn = in.ConsumeBytes<uint8_t>(bytes);
      bytesIn.resize(bytes);
      buffer = std::make_unique<unsigned char[]>(bytes ? bytes : 1);
      if (bytes) std::memcpy(buffer.get(), bytesIn.data(), bytes);
      if (!null) ptr = buffer.get();
    } else if (isTextIn(opcode)) {
      text = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<size_t>(0, 40));
      text.push_back(0);
      if (!null) ptr = text.data();
    } else if (const size_t bytes = ptrBytes(opcode); bytes > 0 && !null) {
      buffer = std::make_unique<unsigned char[]>(bytes);
      std::memset(buffer.get(), 0, bytes);
      ptr = buffer.get();
    }
    // Where value is itself an address, it is one or null.
    if (opcode == effGetSpeakerArrangement || opcode == effSetSpeakerArrangement) {
      valueSlot = std::make_unique<void*>(nullptr);
      value = in.ConsumeBool() ? reinterpret_cast<VstIntPtr>(valueSlot.get()) : 0;
    }

    const VstIntPtr result = plugin.dispatch(opcode, index, value, ptr, opt);
    if (opcode == effGetChunk && ptr && result > 0) {
      // Whatever the plug-in points at must be readable to its full size.
      const auto* chunk = *static_cast<unsigned char* const*>(ptr);
      std::vector<unsigned char> copy(chunk, chunk + result);
    }
  }
  plugin.recoverAndCheck();
  return 0;
}
