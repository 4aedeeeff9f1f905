/*
 * Implements KERNEL32 imports as stdcall stubs registered in the API table; each reads its stack
 * words through ImportCall and answers with setResult. Semaphores, events and mutexes live in a
 * host-side map keyed by handle. Critical sections live in emulated memory, and TLS values live in
 * the machine's slots, with free slots tracked in tlsUsed. Everything assumes a single thread, so
 * locks never block and waits answer at once; waits that could never end fail the run. Ordinary
 * errors return 0 and set the last error, while misuse of heap blocks or critical sections calls
 * machine.fail.
 */
#include "Kernel32Api.h"

#include <algorithm>
#include <cctype>

#include "CodePage.h"
#include "ImportCall.h"
#include "PeLoader.h"

namespace {

constexpr const char* kDll = "KERNEL32.dll";
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kInfinite = 0xffffffff;
constexpr uint32_t kHeapZeroMemory = 0x8;
constexpr uint32_t kHeapReallocInPlaceOnly = 0x10;
constexpr uint32_t kPageExecuteReadWrite = 0x40;
constexpr uint32_t kMemCommit = 0x1000;
constexpr uint32_t kMemFree = 0x10000;
constexpr uint32_t kMemImage = 0x1000000;
constexpr uint32_t kMemPrivate = 0x20000;
constexpr uint32_t kCurrentProcess = 0xffffffff;
constexpr uint32_t kCurrentThread = 0xfffffffe;
constexpr uint32_t kErrorNotOwner = 288;
constexpr uint32_t kPerformanceFrequency = 10000000;

// RTL_CRITICAL_SECTION fields.
constexpr uint32_t kCsLockCount = 4;
constexpr uint32_t kCsRecursionCount = 8;
constexpr uint32_t kCsOwningThread = 12;
constexpr uint32_t kCsSize = 24;

// Keeps ASCII units and turns every other UTF-16 unit into one '?'. It serves module names and
// debug text from the W functions.
std::string narrow(const std::u16string& w) {
  std::string s;
  for (char16_t c : w) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}

}  // namespace

// installMemory reads the process heap handle from the PEB, so the machine's process environment
// must be set up before this runs. tlsUsed starts with every slot free.
Kernel32Api::Kernel32Api(ApiTable& table, X86Machine& machine, PeLoader& loader)
    : table(table), machine(machine), loader(loader), tlsUsed(X86Machine::kTlsSlots, false) {
  installModules();
  installSync();
  installMemory();
  installText();
  installMisc();
}

// Handles rise by 4 from nextHandle and are never handed out twice, even after CloseHandle erases
// the object.
uint32_t Kernel32Api::newHandle(const KernelObject& object) {
  const uint32_t h = nextHandle;
  nextHandle += 4;
  objects[h] = object;
  return h;
}

Kernel32Api::KernelObject* Kernel32Api::object(uint32_t handle) {
  auto found = objects.find(handle);
  return found == objects.end() ? nullptr : &found->second;
}

uint32_t Kernel32Api::moduleHandle(const std::string& name) {
  if (LoadedModule* m = loader.findModule(name)) return m->base;
  machine.setLastError(kErrorModNotFound);
  return 0;
}

uint32_t Kernel32Api::procAddress(uint32_t module, uint32_t nameOrOrdinal) {
  LoadedModule* m = loader.moduleAt(module);
  if (!m) {
    machine.setLastError(kErrorModNotFound);
    return 0;
  }
  // As with GetProcAddress on Windows, a value below 0x10000 is an ordinal in the low word, and
  // anything larger is the address of a name.
  const bool byOrdinal = nameOrOrdinal < 0x10000;
  uint32_t address = 0;
  // For modules marked system the address is an API table stub. For other modules it comes from
  // the loader's export lookup.
  if (m->system) {
    address = byOrdinal ? table.resolve(m->name, static_cast<uint16_t>(nameOrOrdinal))
                        : table.resolve(m->name, machine.readString(nameOrOrdinal));
  } else {
    address = byOrdinal ? loader.exportAddress(*m, static_cast<uint16_t>(nameOrOrdinal))
                        : loader.exportAddress(*m, machine.readString(nameOrOrdinal));
  }
  if (!address) machine.setLastError(kErrorProcNotFound);
  return address;
}

void Kernel32Api::installModules() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Stdcall, words, std::move(h));
  };
  fn("GetModuleHandleA", 1,
     [this](ImportCall& c) { c.setResult(c.arg(0) ? moduleHandle(c.argString(0)) : loader.hostModule()); });
  fn("GetModuleHandleW", 1, [this](ImportCall& c) {
    c.setResult(c.arg(0) ? moduleHandle(narrow(machine.readWideString(c.arg(0)))) : loader.hostModule());
  });
  // Libraries load before the emulated code runs: a library that is not
  // loaded yet cannot start from inside a run, and one that does not exist
  // is reported missing, as Windows would.
  auto loadLibrary = [this](ImportCall& c, const std::string& name) {
    if (LoadedModule* m = loader.findModule(name)) {
      // Each successful load adds a reference that FreeLibrary can later give back.
      ++m->references;
      c.setResult(m->base);
      return;
    }
    machine.setLastError(kErrorModNotFound);
    c.setResult(0u);
  };
  fn("LoadLibraryA", 1, [loadLibrary](ImportCall& c) { loadLibrary(c, c.argString(0)); });
  fn("LoadLibraryW", 1,
     [loadLibrary, this](ImportCall& c) { loadLibrary(c, narrow(machine.readWideString(c.arg(0)))); });
  fn("LoadLibraryExA", 3, [loadLibrary](ImportCall& c) { loadLibrary(c, c.argString(0)); });
  fn("LoadLibraryExW", 3,
     [loadLibrary, this](ImportCall& c) { loadLibrary(c, narrow(machine.readWideString(c.arg(0)))); });
  fn("FreeLibrary", 1, [this](ImportCall& c) {
    LoadedModule* m = loader.moduleAt(c.arg(0));
    if (!m) {
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(0u);
      return;
    }
    // Only references taken by LoadLibrary inside the run are given back;
    // the module itself stays until the host unloads it.
    if (m->references > 1) --m->references;
    c.setResult(1u);
  });
  fn("GetProcAddress", 2, [this](ImportCall& c) { c.setResult(procAddress(c.arg(0), c.arg(1))); });
  auto fileName = [this](uint32_t handle) -> std::string {
    // Handle 0 and the host module both name the host executable's fixed path.
    if (handle == 0 || handle == loader.hostModule()) return "C:\\host\\host.exe";
    LoadedModule* m = loader.moduleAt(handle);
    if (!m) return {};
    if (m->system) return "C:\\windows\\system32\\" + m->name;
    // Host paths appear as Wine shows them: the root on drive Z:.
    std::string p = "Z:" + m->path;
    // For example, the path /plugins/fx.dll becomes Z:\plugins\fx.dll.
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  };
  fn("GetModuleFileNameA", 3, [this, fileName](ImportCall& c) {
    const std::string name = fileName(c.arg(0));
    const uint32_t size = c.arg(2);
    if (name.empty()) {
      machine.setLastError(kErrorModNotFound);
      c.setResult(0u);
      return;
    }
    // A zero-length buffer cannot even hold the terminator, so nothing is written.
    if (size == 0) {
      machine.setLastError(kErrorInsufficientBuffer);
      c.setResult(0u);
      return;
    }
    // Truncated names fill the buffer and end in a zero; the result is then the buffer size.
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(name.size()), size - 1);
    machine.write(c.arg(1), name.data(), n);
    machine.write(c.arg(1) + n, "", 1);
    if (n < name.size()) {
      machine.setLastError(kErrorInsufficientBuffer);
      c.setResult(size);
    } else {
      c.setResult(n);
    }
  });
  fn("GetModuleFileNameW", 3, [this, fileName](ImportCall& c) {
    const std::string name = fileName(c.arg(0));
    const uint32_t size = c.arg(2);
    if (name.empty() || size == 0) {
      machine.setLastError(name.empty() ? kErrorModNotFound : kErrorInsufficientBuffer);
      c.setResult(0u);
      return;
    }
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(name.size()), size - 1);
    // Each byte widens by zero extension, so bytes above 0x7f become U+0080 to U+00FF. The final
    // pass writes the terminator.
    for (uint32_t i = 0; i <= n; ++i) {
      const uint16_t w = i < n ? static_cast<unsigned char>(name[i]) : 0;
      machine.write(c.arg(1) + 2 * i, &w, 2);
    }
    c.setResult(n < name.size() ? size : n);
  });
  fn("DisableThreadLibraryCalls", 1, [](ImportCall& c) { c.setResult(1u); });
}

void Kernel32Api::installSync() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Stdcall, words, std::move(h));
  };
  // One thread: a critical section is owned or free, and entering one that
  // another thread holds cannot happen.
  auto initialize = [this](ImportCall& c) {
    // A LockCount of -1 marks a free section; the first entry raises it to 0.
    machine.fill(c.arg(0), 0, kCsSize);
    machine.write32(c.arg(0) + kCsLockCount, 0xffffffff);
    c.setResult(1u);
  };
  fn("InitializeCriticalSection", 1, initialize);
  fn("InitializeCriticalSectionAndSpinCount", 2, initialize);
  fn("InitializeCriticalSectionEx", 3, initialize);
  fn("DeleteCriticalSection", 1, [this](ImportCall& c) { machine.fill(c.arg(0), 0, kCsSize); });
  // With a single thread there is no contention to check. Re-entry by the owner just deepens
  // RecursionCount.
  auto enter = [this](uint32_t cs) {
    const uint32_t depth = machine.read32(cs + kCsRecursionCount);
    machine.write32(cs + kCsRecursionCount, depth + 1);
    machine.write32(cs + kCsLockCount, machine.read32(cs + kCsLockCount) + 1);
    machine.write32(cs + kCsOwningThread, machine.threadId());
  };
  fn("EnterCriticalSection", 1, [enter](ImportCall& c) { enter(c.arg(0)); });
  // A single thread can always enter, so TryEnterCriticalSection always reports success.
  fn("TryEnterCriticalSection", 1, [enter](ImportCall& c) {
    enter(c.arg(0));
    c.setResult(1u);
  });
  fn("LeaveCriticalSection", 1, [this](ImportCall& c) {
    const uint32_t cs = c.arg(0);
    const uint32_t depth = machine.read32(cs + kCsRecursionCount);
    // Leaving requires a recursion depth above 0 and ownership by the current thread; otherwise
    // the run fails.
    if (depth == 0 || machine.read32(cs + kCsOwningThread) != machine.threadId()) {
      machine.fail("LeaveCriticalSection on a critical section the thread does not hold");
      return;
    }
    machine.write32(cs + kCsRecursionCount, depth - 1);
    machine.write32(cs + kCsLockCount, machine.read32(cs + kCsLockCount) - 1);
    // The owner is cleared only when the outermost level is left.
    if (depth == 1) machine.write32(cs + kCsOwningThread, 0);
  });

  auto createSemaphore = [this](ImportCall& c) {
    const int32_t initial = c.argInt(1), maximum = c.argInt(2);
    // For example, initial 3 with maximum 2 is rejected, as is any maximum of 0 or less.
    if (maximum <= 0 || initial < 0 || initial > maximum) {
      machine.setLastError(kErrorInvalidParameter);
      c.setResult(0u);
      return;
    }
    c.setResult(newHandle({KernelObject::Semaphore, initial, maximum, false}));
  };
  fn("CreateSemaphoreA", 4, createSemaphore);
  fn("CreateSemaphoreW", 4, createSemaphore);
  fn("ReleaseSemaphore", 3, [this](ImportCall& c) {
    KernelObject* o = object(c.arg(0));
    const int32_t add = c.argInt(1);
    if (!o || o->kind != KernelObject::Semaphore) {
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(0u);
      return;
    }
    // For example, with maximum 4 and count 3, adding 2 fails and adding 1 succeeds.
    if (add <= 0 || add > o->maximum - o->count) {
      machine.setLastError(298);  // ERROR_TOO_MANY_POSTS
      c.setResult(0u);
      return;
    }
    // The previous count is reported before the addition.
    if (c.arg(2)) machine.write32(c.arg(2), static_cast<uint32_t>(o->count));
    o->count += add;
    c.setResult(1u);
  });
  auto createEvent = [this](ImportCall& c) {
    // Argument 2 is the initial state and argument 1 is manual reset. An event's count is only
    // ever 0 or 1.
    c.setResult(newHandle({KernelObject::Event, c.arg(2) ? 1 : 0, 1, c.arg(1) != 0}));
  };
  fn("CreateEventA", 4, createEvent);
  fn("CreateEventW", 4, createEvent);
  auto setEvent = [this](ImportCall& c, int32_t state) {
    KernelObject* o = object(c.arg(0));
    if (!o || o->kind != KernelObject::Event) {
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(0u);
      return;
    }
    o->count = state;
    c.setResult(1u);
  };
  fn("SetEvent", 1, [setEvent](ImportCall& c) { setEvent(c, 1); });
  fn("ResetEvent", 1, [setEvent](ImportCall& c) { setEvent(c, 0); });
  auto createMutex = [this](ImportCall& c) {
    // A mutex's count is the recursion depth of the single thread's ownership; an initial owner
    // starts it at 1.
    c.setResult(newHandle({KernelObject::Mutex, c.arg(1) ? 1 : 0, 0, false}));
  };
  fn("CreateMutexA", 3, createMutex);
  fn("CreateMutexW", 3, createMutex);
  fn("ReleaseMutex", 1, [this](ImportCall& c) {
    KernelObject* o = object(c.arg(0));
    // A count of 0 means the thread does not own the mutex.
    if (!o || o->kind != KernelObject::Mutex || o->count == 0) {
      machine.setLastError(o ? kErrorNotOwner : kErrorInvalidHandle);
      c.setResult(0u);
      return;
    }
    --o->count;
    c.setResult(1u);
  });
  // With one thread nothing else can signal an object: an unsignalled one
  // times out at once, and waiting for it forever is a deadlock.
  fn("WaitForSingleObject", 2, [this](ImportCall& c) {
    KernelObject* o = object(c.arg(0));
    if (!o) {
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(0xffffffffu);
      return;
    }
    // Only this thread can own a mutex, so a wait on one always succeeds and deepens the ownership
    // like re-entry.
    const bool signalled = o->kind == KernelObject::Mutex || o->count > 0;
    if (signalled) {
      if (o->kind == KernelObject::Mutex) {
        ++o->count;
      } else if (!o->manualReset) {
        --o->count;
      }
      c.setResult(kWaitObject0);
      return;
    }
    // Any finite timeout, however long, returns WAIT_TIMEOUT at once.
    if (c.arg(1) == kInfinite) {
      machine.fail("WaitForSingleObject waits forever for an object that only this thread could signal (deadlock)");
      return;
    }
    c.setResult(kWaitTimeout);
  });
  fn("CloseHandle", 1, [this](ImportCall& c) {
    // Only handles from newHandle are in objects. Anything else, including the pseudo handles,
    // reports ERROR_INVALID_HANDLE.
    if (objects.erase(c.arg(0)) == 0) {
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(0u);
      return;
    }
    c.setResult(1u);
  });

  fn("TlsAlloc", 0, [this](ImportCall& c) {
    // Takes the lowest free index and zeroes its slot, so a reused index starts at 0.
    for (int i = 0; i < X86Machine::kTlsSlots; ++i) {
      if (tlsUsed[i]) continue;
      tlsUsed[i] = true;
      machine.setTlsSlot(i, 0);
      c.setResult(static_cast<uint32_t>(i));
      return;
    }
    machine.setLastError(kErrorNotEnoughMemory);
    c.setResult(0xffffffffu);  // TLS_OUT_OF_INDEXES
  });
  // The unsigned compare also rejects indices passed as negative numbers.
  auto validSlot = [this](uint32_t i) { return i < static_cast<uint32_t>(X86Machine::kTlsSlots) && tlsUsed[i]; };
  fn("TlsFree", 1, [this, validSlot](ImportCall& c) {
    if (!validSlot(c.arg(0))) {
      machine.setLastError(kErrorInvalidParameter);
      c.setResult(0u);
      return;
    }
    tlsUsed[c.arg(0)] = false;
    c.setResult(1u);
  });
  fn("TlsGetValue", 1, [this, validSlot](ImportCall& c) {
    if (!validSlot(c.arg(0))) {
      machine.setLastError(kErrorInvalidParameter);
      c.setResult(0u);
      return;
    }
    // Clearing the last error lets callers tell a stored 0 from a failed lookup.
    machine.setLastError(0);
    c.setResult(machine.tlsSlot(static_cast<int>(c.arg(0))));
  });
  fn("TlsSetValue", 2, [this, validSlot](ImportCall& c) {
    if (!validSlot(c.arg(0))) {
      machine.setLastError(kErrorInvalidParameter);
      c.setResult(0u);
      return;
    }
    machine.setTlsSlot(static_cast<int>(c.arg(0)), c.arg(1));
    c.setResult(1u);
  });

  // The Interlocked functions, atomic as everything is with one thread.
  fn("InterlockedIncrement", 1, [this](ImportCall& c) {
    // The arithmetic is unsigned 32-bit, so decrementing 0 gives 0xffffffff, which reads as -1
    // when signed.
    const uint32_t v = machine.read32(c.arg(0)) + 1;
    machine.write32(c.arg(0), v);
    c.setResult(v);
  });
  fn("InterlockedDecrement", 1, [this](ImportCall& c) {
    const uint32_t v = machine.read32(c.arg(0)) - 1;
    machine.write32(c.arg(0), v);
    c.setResult(v);
  });
  fn("InterlockedExchange", 2, [this](ImportCall& c) {
    const uint32_t old = machine.read32(c.arg(0));
    machine.write32(c.arg(0), c.arg(1));
    c.setResult(old);
  });
  fn("InterlockedExchangeAdd", 2, [this](ImportCall& c) {
    const uint32_t old = machine.read32(c.arg(0));
    machine.write32(c.arg(0), old + c.arg(1));
    c.setResult(old);
  });
  fn("InterlockedCompareExchange", 3, [this](ImportCall& c) {
    const uint32_t old = machine.read32(c.arg(0));
    // Argument 2 is the comparand and argument 1 the new value. The old value is returned whether
    // or not the swap happened.
    if (old == c.arg(2)) machine.write32(c.arg(0), c.arg(1));
    c.setResult(old);
  });
}

// Pages never passed to VirtualProtect report PAGE_EXECUTE_READWRITE.
uint32_t Kernel32Api::pageProtection(uint32_t page) const {
  auto found = protections.find(page);
  return found == protections.end() ? kPageExecuteReadWrite : found->second;
}

void Kernel32Api::installMemory() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Stdcall, words, std::move(h));
  };
  // Every heap handle names the one emulated heap; the process heap's
  // handle is the heap's base address (as the PEB says).
  const uint32_t processHeap = machine.read32(machine.processEnvironment() + 0x18);
  fn("GetProcessHeap", 0, [processHeap](ImportCall& c) { c.setResult(processHeap); });
  // The heap handle is ignored. With HEAP_ZERO_MEMORY the requested size is zeroed, and a full
  // heap returns 0.
  fn("HeapAlloc", 3, [this](ImportCall& c) {
    const uint32_t size = c.arg(2);
    const uint32_t block = machine.heap().allocate(size);
    if (block && (c.arg(1) & kHeapZeroMemory)) machine.fill(block, 0, size);
    c.setResult(block);
  });
  fn("HeapFree", 3, [this](ImportCall& c) {
    // Freeing a null pointer succeeds and changes nothing.
    if (c.arg(2) == 0) {
      c.setResult(1u);
      return;
    }
    if (!machine.heap().release(c.arg(2))) {
      machine.fail("HeapFree of an address that is not a live heap block");
      return;
    }
    c.setResult(1u);
  });
  fn("HeapSize", 3, [this](ImportCall& c) {
    auto size = machine.heap().blockSize(c.arg(2));
    // Unknown addresses get 0xffffffff, the (SIZE_T)-1 Windows returns on failure.
    c.setResult(size ? *size : 0xffffffffu);
  });
  fn("HeapReAlloc", 4, [this](ImportCall& c) {
    const uint32_t old = c.arg(2), size = c.arg(3);
    auto oldSize = machine.heap().blockSize(old);
    if (!oldSize) {
      machine.fail("HeapReAlloc of an address that is not a live heap block");
      return;
    }
    // An in-place request keeps the same block, succeeding only when it does not grow.
    if (c.arg(1) & kHeapReallocInPlaceOnly) {
      c.setResult(size <= *oldSize ? old : 0u);
      return;
    }
    const uint32_t block = machine.heap().allocate(size);
    if (!block) {
      c.setResult(0u);
      return;
    }
    // For example, growing a 40-byte block to 100 copies 40 bytes and, with HEAP_ZERO_MEMORY,
    // zeroes the other 60.
    std::vector<uint8_t> bytes(std::min(*oldSize, size));
    machine.read(old, bytes.data(), bytes.size());
    machine.write(block, bytes.data(), bytes.size());
    if (size > *oldSize && (c.arg(1) & kHeapZeroMemory)) machine.fill(block + *oldSize, 0, size - *oldSize);
    // The old block is released only after the copy. If the new allocation fails, the old block
    // stays live.
    machine.heap().release(old);
    c.setResult(block);
  });

  // The runtime's pseudo-relocation step asks how pages are protected and
  // makes them writable for a moment; all emulated memory is in fact
  // writable, so only the answers are kept.
  fn("VirtualQuery", 3, [this](ImportCall& c) {
    const uint32_t address = c.arg(0), out = c.arg(1), size = c.arg(2);
    // 28 bytes is the size of the 32-bit MEMORY_BASIC_INFORMATION.
    if (size < 28) {
      machine.setLastError(24);  // ERROR_BAD_LENGTH
      c.setResult(0u);
      return;
    }
    const uint32_t page = address & ~0xfffu;
    // Addresses outside every region report one free, inaccessible page.
    uint32_t info[7] = {page, 0, 0, 0, kMemFree, 1 /* PAGE_NOACCESS */, 0};
    if (auto region = machine.regionAt(address)) {
      const uint32_t protect = pageProtection(page);
      // The reported run covers the following pages with the same recorded protection. For a
      // region at 0x10000000 of 0x5000 bytes with nothing recorded, a query at 0x10001000 reports
      // 0x4000 bytes.
      uint32_t end = page + 0x1000;
      while (end < region->base + region->size && pageProtection(end) == protect) end += 0x1000;
      LoadedModule* m = loader.moduleAt(region->base);
      info[1] = region->base;
      info[2] = kPageExecuteReadWrite;
      info[3] = end - page;
      info[4] = kMemCommit;
      info[5] = protect;
      // A region whose base is a module base counts as an image; any other region counts as
      // private memory.
      info[6] = m ? kMemImage : kMemPrivate;
    } else {
      info[3] = 0x1000;
    }
    machine.write(out, info, sizeof(info));
    c.setResult(28u);
  });
  fn("VirtualProtect", 4, [this](ImportCall& c) {
    const uint32_t address = c.arg(0), size = c.arg(1), protect = c.arg(2), oldOut = c.arg(3);
    if (!machine.regionAt(address) || size == 0) {
      machine.setLastError(487);  // ERROR_INVALID_ADDRESS
      c.setResult(0u);
      return;
    }
    const uint32_t first = address & ~0xfffu;
    // For example, address 0x10000ffe with size 4 spans pages 0x10000000 and 0x10001000. Only the
    // first page's old protection is reported.
    const uint32_t last = (address + size - 1) & ~0xfffu;
    if (oldOut) machine.write32(oldOut, pageProtection(first));
    // A 64-bit counter keeps the loop from wrapping when the last page is 0xfffff000.
    for (uint64_t p = first; p <= last; p += 0x1000) protections[static_cast<uint32_t>(p)] = protect;
    c.setResult(1u);
  });
}

void Kernel32Api::installText() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Stdcall, words, std::move(h));
  };
  // ANSI and OEM both report Windows-1252, matching what CodePage uses for code pages 0 and 1.
  fn("GetACP", 0, [](ImportCall& c) { c.setResult(CodePage::kAnsi); });
  fn("GetOEMCP", 0, [](ImportCall& c) { c.setResult(CodePage::kAnsi); });
  // Windows-1252 and UTF-8 have no lead bytes.
  fn("IsDBCSLeadByteEx", 2, [](ImportCall& c) { c.setResult(0u); });
  fn("IsDBCSLeadByte", 1, [](ImportCall& c) { c.setResult(0u); });
  fn("MultiByteToWideChar", 6, [this](ImportCall& c) {
    const auto page = CodePage::resolve(c.arg(0));
    const uint32_t src = c.arg(2), dst = c.arg(4);
    const int32_t srcLen = c.argInt(3), dstLen = c.argInt(5);
    // srcLen -1 means a zero-terminated source. Any value below -1, and 0, is invalid.
    if (!page || src == 0 || srcLen == 0 || srcLen < -1 || dstLen < 0) {
      machine.setLastError(kErrorInvalidParameter);
      c.setResult(0u);
      return;
    }
    std::string bytes;
    // The terminator is converted too, so "abc" with -1 yields 4 units, as on Windows.
    if (srcLen == -1) {
      bytes = machine.readString(src);
      bytes.push_back('\0');
    } else {
      bytes.resize(static_cast<size_t>(srcLen));
      machine.read(src, bytes.data(), bytes.size());
    }
    auto text = CodePage::decode(*page, bytes);
    if (!text) {
      machine.setLastError(kErrorNoUnicodeTranslation);
      c.setResult(0u);
      return;
    }
    // A dstLen of 0 only asks for the needed length, and nothing is written.
    if (dstLen == 0) {
      c.setResult(static_cast<uint32_t>(text->size()));
      return;
    }
    if (text->size() > static_cast<size_t>(dstLen)) {
      machine.setLastError(kErrorInsufficientBuffer);
      c.setResult(0u);
      return;
    }
    machine.write(dst, text->data(), 2 * text->size());
    c.setResult(static_cast<uint32_t>(text->size()));
  });
  fn("WideCharToMultiByte", 8, [this](ImportCall& c) {
    const auto page = CodePage::resolve(c.arg(0));
    const uint32_t src = c.arg(2), dst = c.arg(4), defaultChar = c.arg(6), usedDefaultOut = c.arg(7);
    const int32_t srcLen = c.argInt(3), dstLen = c.argInt(5);
    // Windows rejects a default character or a used-default flag for UTF-8, and so does this
    // check.
    if (!page || src == 0 || srcLen == 0 || srcLen < -1 || dstLen < 0 ||
        (*page == CodePage::kUtf8 && (defaultChar || usedDefaultOut))) {
      machine.setLastError(kErrorInvalidParameter);
      c.setResult(0u);
      return;
    }
    std::u16string text;
    if (srcLen == -1) {
      text = machine.readWideString(src);
      text.push_back(u'\0');
    } else {
      text.resize(static_cast<size_t>(srcLen));
      machine.read(src, text.data(), 2 * text.size());
    }
    // The fallback is '?' unless a default character is given, in which case only its first byte
    // is read.
    char fallback = '?';
    if (defaultChar) machine.read(defaultChar, &fallback, 1);
    bool usedDefault = false;
    const std::string bytes = CodePage::encode(*page, text, fallback, usedDefault);
    // The flag is written before the size checks, so it is also set for length queries and for
    // buffers that are too small.
    if (usedDefaultOut) machine.write32(usedDefaultOut, usedDefault ? 1 : 0);
    if (dstLen == 0) {
      c.setResult(static_cast<uint32_t>(bytes.size()));
      return;
    }
    if (bytes.size() > static_cast<size_t>(dstLen)) {
      machine.setLastError(kErrorInsufficientBuffer);
      c.setResult(0u);
      return;
    }
    machine.write(dst, bytes.data(), bytes.size());
    c.setResult(static_cast<uint32_t>(bytes.size()));
  });
  // Debug output is collected on the host in debugLines.
  fn("OutputDebugStringA", 1, [this](ImportCall& c) { debugLines.push_back(c.argString(0)); });
  fn("OutputDebugStringW", 1,
     [this](ImportCall& c) { debugLines.push_back(narrow(machine.readWideString(c.arg(0)))); });
}

void Kernel32Api::installMisc() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Stdcall, words, std::move(h));
  };
  fn("GetLastError", 0, [this](ImportCall& c) { c.setResult(machine.lastError()); });
  fn("SetLastError", 1, [this](ImportCall& c) { machine.setLastError(c.arg(0)); });
  fn("GetCurrentThreadId", 0, [this](ImportCall& c) { c.setResult(machine.threadId()); });
  fn("GetCurrentProcessId", 0, [this](ImportCall& c) { c.setResult(machine.processId()); });
  // Pseudo handles are fixed values that never enter objects.
  fn("GetCurrentThread", 0, [](ImportCall& c) { c.setResult(kCurrentThread); });
  fn("GetCurrentProcess", 0, [](ImportCall& c) { c.setResult(kCurrentProcess); });
  // Nothing else runs in the emulated process, so a sleep has nothing to wait for.
  fn("Sleep", 1, [](ImportCall&) {});
  // SleepEx returns 0 at once, since no callback can be queued.
  fn("SleepEx", 2, [](ImportCall& c) { c.setResult(0u); });
  auto elapsed = [this]() { return std::chrono::steady_clock::now() - start; };
  fn("GetTickCount", 0, [elapsed](ImportCall& c) {
    // The millisecond count is truncated to 32 bits, so it wraps after 2^32 ms, as GetTickCount
    // does.
    c.setResult(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count()));
  });
  fn("QueryPerformanceFrequency", 1, [this](ImportCall& c) {
    // The value is written as a LARGE_INTEGER in low/high order. At 10 MHz one tick is 100 ns,
    // which matches the counter below.
    const uint32_t v[2] = {kPerformanceFrequency, 0};
    machine.write(c.arg(0), v, 8);
    c.setResult(1u);
  });
  fn("QueryPerformanceCounter", 1, [this, elapsed](ImportCall& c) {
    const uint64_t ticks =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed()).count() / 100);
    machine.write(c.arg(0), &ticks, 8);
    c.setResult(1u);
  });
  fn("GetSystemTimeAsFileTime", 1, [this](ImportCall& c) {
    // 100-ns intervals since 1601-01-01.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The constant shifts the Unix epoch to the FILETIME epoch in 100-ns units.
    const uint64_t ticks =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100) +
        116444736000000000ull;
    machine.write(c.arg(0), &ticks, 8);
  });
  fn("GetSystemInfo", 1, [this](ImportCall& c) {
    // SYSTEM_INFO: one Pentium-class processor, 4 KiB pages, 64 KiB granularity.
    const uint32_t info[9] = {0, 0x1000, 0x10000, 0x7ffeffff, 1, 1, 586, 0x10000, 6};
    machine.write(c.arg(0), info, sizeof(info));
  });
  fn("IsProcessorFeaturePresent", 1, [](ImportCall& c) {
    // cmpxchg8b, MMX, SSE, rdtsc, SSE2.
    const uint32_t f = c.arg(0);
    c.setResult(f == 2 || f == 3 || f == 6 || f == 8 || f == 10 ? 1u : 0u);
  });
  // Sixteen bytes hold "host.exe" and its terminator. The same address is returned on every call.
  const uint32_t commandLine = machine.allocateStatic(16);
  machine.writeString(commandLine, "host.exe");
  fn("GetCommandLineA", 0, [commandLine](ImportCall& c) { c.setResult(commandLine); });
  // The emulated process has an empty environment.
  fn("GetEnvironmentVariableA", 3, [this](ImportCall& c) {
    // Every lookup reports ERROR_ENVVAR_NOT_FOUND and returns 0.
    machine.setLastError(kErrorEnvvarNotFound);
    c.setResult(0u);
  });
  // Returning 0 reports no previous filter. Nothing is installed.
  fn("SetUnhandledExceptionFilter", 1, [](ImportCall& c) { c.setResult(0u); });
  fn("ExitProcess", 1,
     [this](ImportCall& c) { machine.fail("the plug-in called ExitProcess(" + std::to_string(c.argInt(0)) + ")"); });
  fn("TerminateProcess", 2, [this](ImportCall& c) {
    // Only the current-process pseudo handle ends the run; other handles fail with
    // ERROR_INVALID_HANDLE.
    if (c.arg(0) == kCurrentProcess) {
      machine.fail("the plug-in called TerminateProcess(" + std::to_string(c.argInt(1)) + ")");
      return;
    }
    machine.setLastError(kErrorInvalidHandle);
    c.setResult(0u);
  });
  fn("RaiseException", 4, [this](ImportCall& c) {
    // Sixteen bytes hold "0x", eight hex digits and the terminator.
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08x", c.arg(0));
    machine.fail(std::string("the plug-in raised a structured exception (code ") + code + ")");
  });
}
