/*
 * Drives one 32-bit VST effect inside the emulated machine. The constructor registers a
 * host-callback stub, calls the entry point with it and keeps the effect address it returns. Each
 * later call rereads the effect record to find the entry to call. Data crosses into emulated
 * memory through heap blocks listed in owned, which the destructor gives back. The text, audio and
 * events blocks are reused from call to call, and audio and events grow through ensure.
 */
#include "EmulatedPlugin.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "ImportCall.h"
#include "PeError.h"
#include "PeLoader.h"

namespace {

constexpr uint32_t kTextBuffer = 256;
constexpr uint32_t kEventSize = 32;  // VstMidiEvent and VstEvent, same in both layouts

// Arguments travel as 32-bit stack words, so a float is passed as its raw bit pattern.
uint32_t floatBits(float value) {
  return std::bit_cast<uint32_t>(value);
}

}  // namespace

// The stub must exist before the entry point runs, because its address is the callback the plug-in
// stores. The text buffer is allocated before the call too, since the plug-in may call back during
// creation.
EmulatedPlugin::EmulatedPlugin(PeLoader& loader, uint32_t entry, HostCallback callback)
    : owner(loader), hostCallback(std::move(callback)) {
  // The stub outlives this object; once it is gone the plug-in's requests get 0.
  auto target = std::make_shared<HostCallback*>(&hostCallback);
  alive = target;
  // When the object is gone, target holds null, the handler returns without a result, and the
  // plug-in's request answers 0.
  callbackStub = machine().addStub("host callback", CallConv::Cdecl, 6, ResultKind::Integer, [target](ImportCall& c) {
    HostCallback* cb = *target;
    if (!cb || !*cb) return;
    c.setResult((*cb)(c.arg(0), c.argInt(1), c.argInt(2), c.argInt(3), c.arg(4), c.argFloat(5)));
  });
  text = allocate(kTextBuffer);
  effect = machine().call(entry, {callbackStub});
}

// Releasing each owned block here does not disturb owned, because it goes to the heap directly.
// Clearing alive first stops the stub from reaching the destroyed callback.
EmulatedPlugin::~EmulatedPlugin() {
  *alive = nullptr;
  for (uint32_t block : owned) machine().heap().release(block);
}

X86Machine& EmulatedPlugin::machine() {
  return owner.machine();
}

// The record is read again on every call because the plug-in may change fields such as numInputs
// at any time. A closed or never-created effect throws.
AEffect32 EmulatedPlugin::record() const {
  if (!effect) throw PeError("the plug-in has no effect (not created, or closed)");
  AEffect32 r;
  owner.machine().read(effect, &r, sizeof(r));
  return r;
}

// Blocks are zeroed up to size and tracked in owned, so they are freed with this object even if
// the caller never releases them.
uint32_t EmulatedPlugin::allocate(uint32_t size) {
  const uint32_t block = machine().heap().allocate(size);
  if (!block) throw PeError("the emulated heap is full");
  machine().fill(block, 0, size);
  owned.push_back(block);
  return block;
}

// Addresses this object does not own are ignored, so a double release or a foreign address leaves
// the heap untouched.
void EmulatedPlugin::release(uint32_t address) {
  auto found = std::find(owned.begin(), owned.end(), address);
  if (found == owned.end()) return;
  owned.erase(found);
  machine().heap().release(address);
}

// Capacity never drops below 1024. A request for 3000 bytes on a 1024-byte block frees it and
// allocates 3000. The old contents are not kept, and a smaller request reuses the block as it is.
uint32_t EmulatedPlugin::ensure(uint32_t& block, uint32_t& capacity, uint32_t size) {
  if (size > capacity || !block) {
    if (block) release(block);
    capacity = std::max<uint32_t>(size, 1024);
    block = allocate(capacity);
  }
  return block;
}

// cdecl order: effect, opcode, index, value, ptr, then opt as float bits. The answer is the
// plug-in's EAX read as signed.
int32_t EmulatedPlugin::dispatch(int32_t opcode, int32_t index, int32_t value, uint32_t ptr, float opt) {
  const AEffect32 r = record();
  return static_cast<int32_t>(
      machine().call(r.dispatcher, {effect, static_cast<uint32_t>(opcode), static_cast<uint32_t>(index),
                                    static_cast<uint32_t>(value), ptr, floatBits(opt)}));
}

std::string EmulatedPlugin::dispatchText(int32_t opcode, int32_t index, int32_t* result) {
  // Zeroing first means a plug-in that writes nothing yields an empty string. strnlen stops at 256
  // if the plug-in leaves no terminator.
  machine().fill(text, 0, kTextBuffer);
  const int32_t answer = dispatch(opcode, index, 0, text);
  if (result) *result = answer;
  std::vector<char> bytes(kTextBuffer);
  machine().read(text, bytes.data(), bytes.size());
  return std::string(bytes.data(), strnlen(bytes.data(), bytes.size()));
}

int32_t EmulatedPlugin::dispatchWithText(int32_t opcode, int32_t index, const std::string& in) {
  // The extra byte holds the terminator. The block is released on the normal path and when the
  // call throws.
  const uint32_t block = allocate(static_cast<uint32_t>(in.size() + 1));
  machine().writeString(block, in);
  int32_t answer = 0;
  try {
    answer = dispatch(opcode, index, 0, block);
  } catch (...) {
    release(block);
    throw;
  }
  release(block);
  return answer;
}

void EmulatedPlugin::setParameter(int32_t index, float value) {
  machine().call(record().setParameter, {effect, static_cast<uint32_t>(index), floatBits(value)});
}

float EmulatedPlugin::getParameter(int32_t index) {
  return machine().callFloat(record().getParameter, {effect, static_cast<uint32_t>(index)});
}

void EmulatedPlugin::process(const float* const* inputs, float* const* outputs, int32_t frames) {
  processAny(record().process, reinterpret_cast<const void* const*>(inputs), reinterpret_cast<void* const*>(outputs),
             frames, 4);
}

void EmulatedPlugin::processReplacing(const float* const* inputs, float* const* outputs, int32_t frames) {
  processAny(record().processReplacing, reinterpret_cast<const void* const*>(inputs),
             reinterpret_cast<void* const*>(outputs), frames, 4);
}

void EmulatedPlugin::processDoubleReplacing(const double* const* inputs, double* const* outputs, int32_t frames) {
  processAny(record().processDoubleReplacing, reinterpret_cast<const void* const*>(inputs),
             reinterpret_cast<void* const*>(outputs), frames, 8);
}

// For example, 512 frames allow kCallBudget plus 25,600,000 instructions. Negative frame counts
// add nothing.
uint64_t EmulatedPlugin::renderBudget(int32_t frames) {
  return X86Machine::kCallBudget + kRenderBudgetPerFrame * static_cast<uint64_t>(std::max(0, frames));
}

void EmulatedPlugin::processAny(uint32_t entry, const void* const* inputs, void* const* outputs, int32_t frames,
                                uint32_t sampleSize) {
  const AEffect32 r = record();
  const uint32_t numIn = static_cast<uint32_t>(std::max(0, r.numInputs));
  const uint32_t numOut = static_cast<uint32_t>(std::max(0, r.numOutputs));
  // A negative frame count makes bytes 0, so no samples are copied in either direction.
  const uint32_t bytes = static_cast<uint32_t>(std::max(0, frames)) * sampleSize;
  // One block: input pointers, output pointers, then the channel buffers.
  // Outputs go in too, so that samples a plug-in leaves alone stay as the
  // host had them (and an accumulating process adds to them).
  const uint32_t tables = 4 * (numIn + numOut);
  // For example, 2 inputs, 2 outputs and 64 float frames give bytes 256, tables 16 and size 1040.
  // Input buffer 0 starts at base+16, and output 0's pointer sits at base+8.
  const uint32_t size = tables + bytes * (numIn + numOut);
  const uint32_t base = ensure(audio, audioCapacity, size);
  std::vector<uint8_t> image(size, 0);
  for (uint32_t c = 0; c < numIn + numOut; ++c) {
    const uint32_t buffer = base + tables + c * bytes;
    std::memcpy(&image[4 * c], &buffer, 4);
    // Missing host arrays or channels leave that buffer zeroed.
    const void* source = c < numIn ? (inputs ? inputs[c] : nullptr) : (outputs ? outputs[c - numIn] : nullptr);
    if (source && bytes) std::memcpy(&image[tables + c * bytes], source, bytes);
  }
  machine().write(base, image.data(), image.size());
  machine().call(entry, {effect, base, base + 4 * numIn, static_cast<uint32_t>(frames)}, renderBudget(frames));
  // Only the output buffers are read back, and null host output pointers are skipped.
  if (!outputs || !bytes) return;
  std::vector<uint8_t> result(bytes * numOut);
  machine().read(base + tables + numIn * bytes, result.data(), result.size());
  for (uint32_t c = 0; c < numOut; ++c) {
    if (outputs[c]) std::memcpy(outputs[c], &result[c * bytes], bytes);
  }
}

int32_t EmulatedPlugin::processEvents(const VstEvents& list) {
  const uint32_t n = static_cast<uint32_t>(std::max(0, list.numEvents));
  // The layout follows 32-bit VstEvents: numEvents, a zero reserved word, n event pointers, then
  // the 32-byte events. For n=3 the size is 116, and event i sits at base+20+32i.
  const uint32_t size = 8 + 4 * n + kEventSize * n;
  const uint32_t base = ensure(events, eventsCapacity, size);
  std::vector<uint8_t> image(size, 0);
  std::memcpy(&image[0], &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const VstEvent* e = list.events[i];
    // The check runs before anything is written to emulated memory, so the plug-in never sees a
    // partial list.
    if (!e || e->type != kVstMidiType) {
      throw PeError("only MIDI events can be passed to an emulated plug-in (event " + std::to_string(i) + ")");
    }
    const uint32_t at = base + 8 + 4 * n + kEventSize * i;
    std::memcpy(&image[8 + 4 * i], &at, 4);
    std::memcpy(&image[8 + 4 * n + kEventSize * i], e, kEventSize);
  }
  machine().write(base, image.data(), image.size());
  return dispatch(effProcessEvents, 0, 0, base);
}

std::vector<uint8_t> EmulatedPlugin::getChunk(bool preset) {
  // The plug-in answers effGetChunk by storing a pointer in the word at text. Zeroing it first
  // turns a plug-in that stores nothing into an empty chunk.
  machine().write32(text, 0);
  const int32_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, text);
  const uint32_t data = machine().read32(text);
  if (size <= 0 || data == 0) return {};
  // The size and pointer come from the plug-in, so the range is checked before the host reads it.
  if (!machine().isMapped(data, static_cast<uint32_t>(size))) {
    throw PeError("the plug-in's chunk of " + std::to_string(size) + " bytes lies outside its memory");
  }
  std::vector<uint8_t> chunk(static_cast<size_t>(size));
  machine().read(data, chunk.data(), chunk.size());
  return chunk;
}

int32_t EmulatedPlugin::setChunk(const std::vector<uint8_t>& data, bool preset) {
  // Empty data still gets a one-byte block, so the plug-in receives a non-null pointer with a
  // value of 0.
  const uint32_t block = allocate(static_cast<uint32_t>(std::max<size_t>(data.size(), 1)));
  machine().write(block, data.data(), data.size());
  int32_t answer = 0;
  try {
    answer = dispatch(effSetChunk, preset ? 1 : 0, static_cast<int32_t>(data.size()), block);
  } catch (...) {
    release(block);
    throw;
  }
  release(block);
  return answer;
}

int32_t EmulatedPlugin::close() {
  const int32_t answer = dispatch(effClose);
  // After this, record() and every call built on it throw, and created() reports false.
  effect = 0;
  return answer;
}
