/*
 * Bridges a native AEffect to a 32-bit plug-in running in the emulated machine. The host calls
 * static entries stored in proxy.record; each one finds its BridgedEffect through of(), takes the
 * library's recursive lock and forwards to EmulatedPlugin, unless the effect is closed. dispatch
 * copies whatever ptr refers to into a shared scratch block in emulated memory, then copies
 * results either back into host memory or into member buffers whose addresses the host receives.
 * request works the other way, moving the plug-in's pointers into native buffers before calling
 * the host callback. syncRecord then copies the emulated record's numbers into the native one.
 */
#include "BridgedEffect.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "BridgedLibrary.h"
#include "OpcodePointers.h"
#include "PeError.h"
#include "X86Machine.h"

namespace {

constexpr uint32_t kTextBuffer = 256;
constexpr size_t kMaxVendorText = 64;
constexpr uint32_t kTimeInfoSize = 88;  // VstTimeInfo: same layout in both builds
constexpr uint32_t kDirectoryText = 512;
constexpr uint32_t kEventSize = 32;
// A speaker record is an 8-byte header (channel count at offset 4) followed by up to kMaxSpeakers
// entries of kSpeakerSize bytes.
constexpr uint32_t kSpeakerHeader = 8;
constexpr uint32_t kSpeakerSize = 112;
constexpr uint32_t kMaxSpeakers = 8;

// Opcodes whose ptr the plug-in never looks at.
bool ignoresPointer(VstInt32 opcode) {
  // For these opcodes dispatch passes 0 as ptr even when the host supplied one, so nothing is
  // copied.
  switch (opcode) {
    case effOpen:
    case effClose:
    case effSetProgram:
    case effGetProgram:
    case effGetVu:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effEditClose:
    case effEditMouse:
    case effEditKey:
    case effEditIdle:
    case effEditTop:
    case effEditSleep:
    case effCanBeAutomated:
    case effGetNumProgramCategories:
    case effCopyProgram:
    case effConnectInput:
    case effConnectOutput:
    case effGetPlugCategory:
    case effSetBlockSizeAndSampleRate:
    case effSetBypass:
    case effGetVendorVersion:
    case effGetTailSize:
    case effIdle:
    case effGetVstVersion:
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
    case effHasMidiProgramsChanged:
    case effBeginSetProgram:
    case effEndSetProgram:
    case effStartProcess:
    case effStopProcess:
    case effSetTotalSampleToProcess:
    case effSetPanLaw:
    case effSetProcessPrecision:
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels:
      return true;
    default:
      return false;
  }
}

// Negative channel counts count as 0, and counts are capped at 8. Two channels give 8 + 224 = 232
// bytes; 20 channels are cut to 8 + 896 = 904 bytes.
uint32_t speakerBytes(const void* arrangement) {
  int32_t channels;
  std::memcpy(&channels, static_cast<const char*>(arrangement) + 4, 4);
  return kSpeakerHeader + kSpeakerSize * std::min<uint32_t>(static_cast<uint32_t>(std::max(0, channels)), kMaxSpeakers);
}

}  // namespace

// The lambda routes the plug-in's host calls to request. It can run while make_unique is still
// executing, before plugin is set.
BridgedEffect::BridgedEffect(BridgedLibrary& library, uint32_t entry, audioMasterCallback host)
    : library(library), host(host) {
  proxy.owner = this;
  plugin =
      std::make_unique<EmulatedPlugin>(library.loader(), entry,
                                       [this](uint32_t e, int32_t opcode, int32_t index, int32_t value, uint32_t ptr,
                                              float opt) { return request(e, opcode, index, value, ptr, opt); });
  // The record is read only when the plug-in was created; otherwise effect() reports null.
  if (plugin->created()) {
    effectAddress = plugin->address();
    syncRecord();
  }
}

BridgedEffect::~BridgedEffect() = default;

// Valid only for records handed out by effect(): record is the first member of Proxy, so the
// AEffect address is also the Proxy's address.
BridgedEffect& BridgedEffect::of(AEffect* e) {
  return *reinterpret_cast<Proxy*>(e)->owner;
}

// Nothing is read before the emulated record's address is known, or after effClose.
void BridgedEffect::syncRecord() {
  if (!effectAddress || isClosed) return;
  AEffect32 r;
  library.loader().machine().read(effectAddress, &r, sizeof(r));
  AEffect& a = proxy.record;
  a.magic = r.magic;
  // Each non-null emulated function pointer is replaced by this class's matching static entry, and
  // a null one stays null, so the host sees the same set of entries the plug-in offers.
  a.dispatcher = r.dispatcher ? dispatchEntry : nullptr;
  a.process = r.process ? processEntry : nullptr;
  a.setParameter = r.setParameter ? setParameterEntry : nullptr;
  a.getParameter = r.getParameter ? getParameterEntry : nullptr;
  a.numPrograms = r.numPrograms;
  a.numParams = r.numParams;
  a.numInputs = r.numInputs;
  a.numOutputs = r.numOutputs;
  a.flags = r.flags;
  a.resvd1 = r.resvd1;
  a.resvd2 = r.resvd2;
  a.initialDelay = r.initialDelay;
  a.realQualities = r.realQualities;
  a.offQualities = r.offQualities;
  a.ioRatio = r.ioRatio;
  a.object = this;  // the host's `user` field stays the host's
  a.uniqueID = r.uniqueID;
  a.version = r.version;
  a.processReplacing = r.processReplacing ? processReplacingEntry : nullptr;
  a.processDoubleReplacing = r.processDoubleReplacing ? processDoubleReplacingEntry : nullptr;
  std::memcpy(a.future, r.future, sizeof(a.future));
}

// Keeps one emulated block that grows to at least 4096 bytes and never shrinks, and zeroes the
// first size bytes on every call. Contents therefore last only until the next scratch call; for
// example, scratch(256) after scratch(8000) reuses the 8000-byte block.
uint32_t BridgedEffect::scratch(uint32_t size) {
  if (size > scratchSize) {
    if (scratchBlock) plugin->release(scratchBlock);
    scratchSize = std::max<uint32_t>(size, 4096);
    scratchBlock = plugin->allocate(scratchSize);
  }
  library.loader().machine().fill(scratchBlock, 0, size);
  return scratchBlock;
}

void BridgedEffect::copyIn(uint32_t address, const void* data, size_t size) {
  library.loader().machine().write(address, data, size);
}

void BridgedEffect::copyOut(void* data, uint32_t address, size_t size) {
  library.loader().machine().read(address, data, size);
}

VstIntPtr VSTCALLBACK BridgedEffect::dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                   void* ptr, float opt) {
  return of(e).dispatch(opcode, index, value, ptr, opt);
}

// Each audio and parameter entry holds the library lock for the whole emulated call and does
// nothing after effClose; getParameterEntry then answers 0.
void VSTCALLBACK BridgedEffect::processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  BridgedEffect& b = of(e);
  std::lock_guard<std::recursive_mutex> lock(b.library.lock());
  if (!b.isClosed) b.plugin->process(inputs, outputs, frames);
}

void VSTCALLBACK BridgedEffect::processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  BridgedEffect& b = of(e);
  std::lock_guard<std::recursive_mutex> lock(b.library.lock());
  if (!b.isClosed) b.plugin->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK BridgedEffect::processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs,
                                                            VstInt32 frames) {
  BridgedEffect& b = of(e);
  std::lock_guard<std::recursive_mutex> lock(b.library.lock());
  if (!b.isClosed) b.plugin->processDoubleReplacing(inputs, outputs, frames);
}

void VSTCALLBACK BridgedEffect::setParameterEntry(AEffect* e, VstInt32 index, float value) {
  BridgedEffect& b = of(e);
  std::lock_guard<std::recursive_mutex> lock(b.library.lock());
  if (!b.isClosed) b.plugin->setParameter(index, value);
}

float VSTCALLBACK BridgedEffect::getParameterEntry(AEffect* e, VstInt32 index) {
  BridgedEffect& b = of(e);
  std::lock_guard<std::recursive_mutex> lock(b.library.lock());
  return b.isClosed ? 0.0f : b.plugin->getParameter(index);
}

VstIntPtr BridgedEffect::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  std::lock_guard<std::recursive_mutex> lock(library.lock());
  // After effClose every dispatch returns 0 without reaching the plug-in.
  if (isClosed) return 0;
  X86Machine& m = library.loader().machine();
  // The emulated plug-in takes 32-bit values, so only the low 32 bits of value pass.
  const int32_t v = static_cast<int32_t>(value);
  int32_t result = 0;
  // effClose is handled before any pointer check, and the record is not read again after it.
  if (opcode == effClose) {
    result = plugin->close();
    isClosed = true;
    return result;
  }
  // A null ptr becomes 0 for every opcode, so the later branches can assume ptr points at host
  // memory.
  if (!ptr || ignoresPointer(opcode)) {
    result = plugin->dispatch(opcode, index, v, 0, opt);
  } else if (textOutSize(opcode) != 0) {
    const uint32_t buffer = scratch(kTextBuffer);
    result = plugin->dispatch(opcode, index, v, buffer, opt);
    std::vector<char> text(kTextBuffer);
    copyOut(text.data(), buffer, text.size());
    std::memcpy(ptr, text.data(), strnlen(text.data(), kTextBuffer - 1) + 1);
  } else if (isTextIn(opcode)) {
    const std::string text(static_cast<const char*>(ptr));
    const uint32_t buffer = scratch(static_cast<uint32_t>(text.size() + 1));
    m.writeString(buffer, text);
    result = plugin->dispatch(opcode, index, v, buffer, opt);
  } else if (const uint32_t size = recordSize(opcode)) {
    const uint32_t buffer = scratch(size);
    copyIn(buffer, ptr, size);
    result = plugin->dispatch(opcode, index, v, buffer, opt);
    if (opcode != effEditDraw && opcode != effBeginLoadBank && opcode != effBeginLoadProgram)
      copyOut(ptr, buffer, size);
  } else {
    switch (opcode) {
      // The plug-in stores its chunk address in a 4-byte slot and returns the length. With result
      // 1000 and a nonzero address, 1000 bytes are copied into chunk, which the host's pointer
      // refers to until the next effGetChunk. A result of 0 or less, or a null address, gives the
      // host null.
      case effGetChunk: {
        const uint32_t slot = scratch(4);
        result = plugin->dispatch(opcode, index, v, slot, opt);
        const uint32_t data = m.read32(slot);
        // A range the machine has not mapped becomes a PeError before any bytes are copied.
        if (result > 0 && data && !m.isMapped(data, static_cast<uint32_t>(result))) {
          throw PeError("the plug-in's chunk of " + std::to_string(result) + " bytes lies outside its memory");
        }
        chunk.assign(result > 0 && data ? static_cast<size_t>(result) : 0, 0);
        if (!chunk.empty()) copyOut(chunk.data(), data, chunk.size());
        *static_cast<void**>(ptr) = chunk.empty() ? nullptr : chunk.data();
        break;
      }
      case effSetChunk: {
        // value is the chunk's byte count, and a negative count copies nothing. The buffer is at
        // least 1 byte so that scratch allocates a block even for an empty chunk.
        const uint32_t size = static_cast<uint32_t>(std::max(0, v));
        const uint32_t buffer = scratch(std::max<uint32_t>(size, 1));
        copyIn(buffer, ptr, size);
        result = plugin->dispatch(opcode, index, v, buffer, opt);
        break;
      }
      case effProcessEvents:
        result = plugin->processEvents(*static_cast<const VstEvents*>(ptr));
        break;
      // The rectangle is copied into rect, and the host keeps rect's address; the next
      // effEditGetRect overwrites it.
      case effEditGetRect: {
        const uint32_t slot = scratch(4);
        result = plugin->dispatch(opcode, index, v, slot, opt);
        const uint32_t address = m.read32(slot);
        if (address) copyOut(&rect, address, sizeof(rect));
        *static_cast<ERect**>(ptr) = address ? &rect : nullptr;
        break;
      }
      case effEditOpen:
        // A host window means nothing inside the emulated process; the
        // plug-in gets the handle's value and its window creation fails.
        result = plugin->dispatch(opcode, index, v, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr)), opt);
        break;
      case effSetSpeakerArrangement: {
        // value carries the input arrangement and ptr the output one, and both go into one scratch
        // block, input first. With two channels each, 464 bytes are used and the output starts at
        // buffer + 232. A null input is passed as 0 and takes no space.
        const void* input = reinterpret_cast<const void*>(value);
        const uint32_t inBytes = input ? speakerBytes(input) : 0;
        const uint32_t outBytes = speakerBytes(ptr);
        const uint32_t buffer = scratch(inBytes + outBytes);
        if (input) copyIn(buffer, input, inBytes);
        copyIn(buffer + inBytes, ptr, outBytes);
        result = plugin->dispatch(opcode, index, input ? static_cast<int32_t>(buffer) : 0, buffer + inBytes, opt);
        break;
      }
      case effGetSpeakerArrangement: {
        // Two 4-byte slots receive the plug-in's input and output record addresses. The input slot
        // is offered only when the host passed a place for it in value.
        const uint32_t slots = scratch(8);
        result = plugin->dispatch(opcode, index, value ? static_cast<int32_t>(slots) : 0, slots + 4, opt);
        void** targets[2] = {reinterpret_cast<void**>(value), static_cast<void**>(ptr)};
        for (int i = 0; i < 2; ++i) {
          if (!targets[i]) continue;
          const uint32_t address = m.read32(slots + 4 * static_cast<uint32_t>(i));
          speakers[i].clear();
          // The header is read first to learn the channel count, then the whole record goes into
          // speakers[i], which the host's pointer refers to until the next
          // effGetSpeakerArrangement.
          if (address) {
            speakers[i].resize(kSpeakerHeader);
            copyOut(speakers[i].data(), address, kSpeakerHeader);
            speakers[i].resize(speakerBytes(speakers[i].data()));
            copyOut(speakers[i].data(), address, speakers[i].size());
          }
          *targets[i] = speakers[i].empty() ? nullptr : speakers[i].data();
        }
        break;
      }
      // No other opcode with a pointer has a known layout to copy, so the call throws instead of
      // handing the plug-in a host address.
      default:
        throw PeError("opcode " + std::to_string(opcode) + " with a pointer cannot be passed to a 32-bit plug-in");
    }
  }
  // Re-reading the record lets numbers the call changed, such as program count, delay or flags,
  // reach the host.
  syncRecord();
  return result;
}

int32_t BridgedEffect::request(uint32_t e, int32_t opcode, int32_t index, int32_t value, uint32_t ptr, float opt) {
  X86Machine& m = library.loader().machine();
  if (e && !effectAddress) {
    // The plug-in names its record before its entry point returns it.
    effectAddress = e;
    syncRecord();
  }
  // The host sees the native proxy record; an e of 0 becomes null.
  AEffect* effect = e ? &proxy.record : nullptr;
  // One emulated block is set aside on the first request, time info at its start and directory
  // text after it. When the request arrives during construction, before plugin is set, the block
  // comes from the machine's heap.
  if (!hostRecords)
    hostRecords =
        plugin ? plugin->allocate(kTimeInfoSize + kDirectoryText) : m.heap().allocate(kTimeInfoSize + kDirectoryText);
  if (!host) return 0;
  switch (opcode) {
    // The host's time info is copied into the same emulated block on every request, overwriting
    // the plug-in's previous answer.
    case audioMasterGetTime: {
      const VstIntPtr info = host(effect, opcode, index, value, nullptr, opt);
      if (!info) return 0;
      copyIn(hostRecords, reinterpret_cast<const void*>(info), kTimeInfoSize);
      return static_cast<int32_t>(hostRecords);
    }
    case audioMasterProcessEvents: {
      if (!ptr) return static_cast<int32_t>(host(effect, opcode, index, value, nullptr, opt));
      // The plug-in's list holds a 32-bit count at ptr and 4-byte event addresses from ptr + 8; a
      // negative count counts as 0.
      const uint32_t n = static_cast<uint32_t>(std::max(0, static_cast<int32_t>(m.read32(ptr))));
      if (!m.isMapped(ptr + 8, 4 * uint64_t{n})) {
        throw PeError("the plug-in's list of " + std::to_string(n) + " events lies outside its memory");
      }
      // Host layout: count, reserved, n pointers, then the events.
      const size_t table = sizeof(VstInt32) + sizeof(VstIntPtr) + sizeof(VstEvent*) * std::max<size_t>(n, 2);
      // Each 32-byte event is copied after the pointer table, and its slot is set to the copy's
      // native address. hostEvents keeps the copies until the next such request.
      hostEvents.assign(table + kEventSize * n, 0);
      std::memcpy(hostEvents.data(), &n, 4);
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t* record = hostEvents.data() + table + kEventSize * i;
        copyOut(record, m.read32(ptr + 8 + 4 * i), kEventSize);
        VstEvent* pointer = reinterpret_cast<VstEvent*>(record);
        std::memcpy(hostEvents.data() + sizeof(VstInt32) + sizeof(VstIntPtr) + sizeof(VstEvent*) * i, &pointer,
                    sizeof(pointer));
      }
      return static_cast<int32_t>(host(effect, opcode, index, value, hostEvents.data(), opt));
    }
    case audioMasterGetVendorString:
    case audioMasterGetProductString: {
      // The host writes into a zeroed local buffer. At most 64 characters and a terminator go back
      // into the plug-in's buffer.
      char text[kTextBuffer] = {};
      const VstIntPtr result = host(effect, opcode, index, value, ptr ? text : nullptr, opt);
      if (ptr) {
        const size_t n = strnlen(text, kMaxVendorText);
        m.write(ptr, text, n);
        m.write(ptr + static_cast<uint32_t>(n), "", 1);
      }
      return static_cast<int32_t>(result);
    }
    case audioMasterCanDo: {
      std::string text = ptr ? m.readString(ptr) : std::string();
      return static_cast<int32_t>(host(effect, opcode, index, value, ptr ? text.data() : nullptr, opt));
    }
    case audioMasterGetDirectory: {
      // At most 511 characters of the host's directory, plus a terminator, are copied after the
      // time info, and that emulated address is returned.
      const VstIntPtr directory = host(effect, opcode, index, value, nullptr, opt);
      if (!directory) return 0;
      const std::string text(reinterpret_cast<const char*>(directory),
                             strnlen(reinterpret_cast<const char*>(directory), kDirectoryText - 1));
      m.writeString(hostRecords + kTimeInfoSize, text);
      return static_cast<int32_t>(hostRecords + kTimeInfoSize);
    }
    case audioMasterGetPreviousPlug:
    case audioMasterGetNextPlug:
    case audioMasterGetInputSpeakerArrangement:
    case audioMasterGetOutputSpeakerArrangement:
      // Answers that are host records or other plug-ins: the emulated
      // process cannot reach them, so it hears "none".
      return 0;
    default: {
      // Other requests have no pointer translation, so a pointer makes the call throw.
      if (ptr) {
        throw PeError("host request " + std::to_string(opcode) +
                      " with a pointer cannot be passed from a 32-bit plug-in");
      }
      const VstIntPtr result = host(effect, opcode, index, value, nullptr, opt);
      // After these two requests the record is read again, so numbers the plug-in changed before
      // announcing them reach the host.
      if (opcode == audioMasterIOChanged || opcode == audioMasterUpdateDisplay) syncRecord();
      return static_cast<int32_t>(result);
    }
  }
}
