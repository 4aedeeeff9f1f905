/*
 * Hands out native entry points that carry no context by pairing a compile-time array of template
 * functions with a process-wide slot table. entry() claims a free slot for an export address. A
 * call through that function copies its slot and calls the owning library's create, which runs the
 * emulated entry point under the call lock.
 */
#include "BridgedLibrary.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <utility>

#include "PeError.h"

// The native entry points handed out: slot N calls into the library that
// holds it, with the emulated entry address stored there.
struct BridgedEntrySlots {
  struct Slot {
    BridgedLibrary* library = nullptr;
    uint32_t address = 0;
  };

  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::array<Slot, BridgedLibrary::kEntrySlots>& slots() {
    static std::array<Slot, BridgedLibrary::kEntrySlots> s;
    return s;
  }

  // Each N is a separate function that knows only its index. The slot is copied and the mutex
  // released before create, so the slot mutex is never held during emulation.
  template <int N>
  static AEffect* VSTCALLBACK entry(audioMasterCallback host) {
    Slot slot;
    {
      std::lock_guard<std::mutex> lock(mutex());
      slot = slots()[N];
    }
    return slot.library ? slot.library->create(slot.address, host) : nullptr;
  }

  template <int... N>
  static constexpr std::array<BridgedEntryProc, sizeof...(N)> table(std::integer_sequence<int, N...>) {
    return {entry<N>...};
  }
};

namespace {

// kEntryProcs[s] reads slots()[s]; this is how entry() pairs a claimed slot with its function.
constexpr std::array<BridgedEntryProc, BridgedLibrary::kEntrySlots> kEntryProcs =
    BridgedEntrySlots::table(std::make_integer_sequence<int, BridgedLibrary::kEntrySlots>());

}  // namespace

BridgedLibrary::BridgedLibrary(const std::string& path) : peLoader(std::make_unique<PeLoader>()) {
  dll = &peLoader->load(path);
}

BridgedLibrary::~BridgedLibrary() {
  {
    std::lock_guard<std::mutex> lock(BridgedEntrySlots::mutex());
    // Once this library's slots are cleared, later calls through its entry points return null.
    for (int s : slots) BridgedEntrySlots::slots()[static_cast<size_t>(s)] = {};
  }
  // Effects are destroyed under the call lock and before the loader, whose machine they use.
  std::lock_guard<std::recursive_mutex> lock(callLock);
  effects.clear();
  peLoader.reset();  // detaches the DLL and ends the emulated process
}

bool BridgedLibrary::isWindowsImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

BridgedEntryProc BridgedLibrary::entry(const std::string& name) {
  const uint32_t address = peLoader->exportAddress(*dll, name);
  if (!address) return nullptr;
  std::lock_guard<std::mutex> lock(BridgedEntrySlots::mutex());
  auto& table = BridgedEntrySlots::slots();
  // Every call claims a new slot, even for a name already handed out; slots are freed only when
  // the library is destroyed.
  for (size_t s = 0; s < table.size(); ++s) {
    if (table[s].library) continue;
    table[s] = {this, address};
    slots.push_back(static_cast<int>(s));
    return kEntryProcs[s];
  }
  return nullptr;
}

AEffect* BridgedLibrary::create(uint32_t entryAddress, audioMasterCallback host) {
  std::lock_guard<std::recursive_mutex> lock(callLock);
  // The effect is kept until the library is destroyed, even when its entry point returned no
  // record.
  effects.push_back(std::make_unique<BridgedEffect>(*this, entryAddress, host));
  return effects.back()->effect();
}
