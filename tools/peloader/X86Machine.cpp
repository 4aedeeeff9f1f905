/*
 * Runs 32-bit Windows code on the Unicorn x86 engine inside a fixed address layout: stack, heap,
 * import stub pages, a loader code page, a runtime data area and the thread and process
 * environment blocks. Imports become small stubs whose first instruction fires a code hook;
 * runStub then runs the host handler and leaves its result in EAX, or in a scratch double that the
 * stub loads onto the x87 stack. A host call goes through run, which builds a fresh stack whose
 * return address stops emulation at a known exit. Faults, interrupts, invalid instructions and an
 * exhausted instruction budget all go through fail, which keeps the first message and stops the
 * engine, and run then throws it as a PeError. Running out of budget also halts the machine for
 * every later call.
 */
#include "X86Machine.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "ImportCall.h"
#include "PeError.h"

namespace {

// Address space layout. Images go wherever they ask to (mostly above
// 0x10000000); nothing below keeps them from it but the stack and the heap.
constexpr uint32_t kStackBottom = 0x00100000;
// The stack spans 0x00100000 up to 0x00300000; the thread block's stack base and limit are written
// from these two values.
constexpr uint32_t kStackSize = 0x00200000;
// EmulatedHeap manages this whole range, and the process block's heap field points at its base.
constexpr uint32_t kHeapBase = 0x20000000;
constexpr uint32_t kHeapSize = 0x10000000;
constexpr uint32_t kStubBase = 0x7f000000;
constexpr uint32_t kStubSize = 0x00100000;
// Each stub owns a 16-byte slot, so the 1 MiB stub page holds at most 65536 stubs.
constexpr uint32_t kStubSlot = 16;
// Each import the loader lacks gets an execute-only page of its own, so
// that reading it as a variable faults whatever else ran before.
constexpr uint32_t kFailingBase = 0x7f400000;
// One page per unimplemented import gives room for 1024 of them.
constexpr uint32_t kFailingSize = 0x00400000;
constexpr uint32_t kPage = 0x1000;
// Holds the exit hlt and the float trampoline in its first 0x40 bytes; addCode places anything
// else after that.
constexpr uint32_t kCodeBase = 0x7f100000;
constexpr uint32_t kCodeSize = 0x00010000;
// A bump area for the descriptor table, the TLS pointer array, the float slot and the double
// scratch cells of the stubs.
constexpr uint32_t kStaticBase = 0x7f200000;
constexpr uint32_t kStaticSize = 0x00100000;
// The process block follows on the next page, and both pages are mapped as a single 0x2000-byte
// region.
constexpr uint32_t kTeb = 0x7ffde000;
// Bulk memory work of the runtime functions goes through host buffers of this size.
constexpr size_t kCopyPiece = 0x10000;
constexpr uint32_t kPeb = 0x7ffdf000;

// Code page: the exit address every call returns to, and the float
// trampoline that stores ST0 (popping it) before reaching its own exit.
constexpr uint32_t kExit = kCodeBase;
// The fstp with an absolute address takes six bytes (two opcode bytes and a four-byte address), so
// the hlt, and the stopping address of a float call, sits at offset 6.
constexpr uint32_t kFloatReturn = kCodeBase + 0x10;
constexpr uint32_t kFloatExit = kFloatReturn + 6;
constexpr uint8_t kHlt = 0xf4;

// Thread environment block fields.
constexpr uint32_t kTebExceptionList = 0x00;
constexpr uint32_t kTebStackBase = 0x04;
constexpr uint32_t kTebStackLimit = 0x08;
constexpr uint32_t kTebSelf = 0x18;
constexpr uint32_t kTebProcessId = 0x20;
constexpr uint32_t kTebThreadId = 0x24;
constexpr uint32_t kTebTlsPointer = 0x2c;
constexpr uint32_t kTebPeb = 0x30;
constexpr uint32_t kTebLastError = 0x34;
// TLS slot i lives at 0xe10 + 4 * i in the thread block.
constexpr uint32_t kTebTlsSlots = 0xe10;
constexpr uint32_t kPebProcessHeap = 0x18;

// Windows starts threads with the x87 unit at 53-bit precision.
constexpr uint32_t kWindowsFpuControl = 0x027f;
// All SIMD exceptions masked, rounding to nearest.
constexpr uint32_t kDefaultMxcsr = 0x1f80;

// Flat 4 GiB code and data segments and a small FS segment on the thread
// block, all ring 0 so that loading SS and FS passes the privilege checks.
uint64_t segmentDescriptor(uint32_t base, uint32_t limit, uint8_t access, uint8_t flags) {
  uint64_t d = limit & 0xffff;
  d |= static_cast<uint64_t>(base & 0xffffff) << 16;
  d |= static_cast<uint64_t>(access) << 40;
  d |= static_cast<uint64_t>((limit >> 16) & 0xf) << 48;
  d |= static_cast<uint64_t>(flags & 0xf) << 52;
  d |= static_cast<uint64_t>(base >> 24) << 56;
  return d;
}

// Always eight zero-padded digits, such as 0x00100000.
std::string hex(uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << std::setw(8) << std::setfill('0') << v;
  return s.str();
}

// Turns any engine error into a PeError prefixed with what was being attempted.
void check(uc_err e, const char* what) {
  if (e != UC_ERR_OK) throw PeError(std::string(what) + ": " + uc_strerror(e));
}

}  // namespace

// Static callbacks for the engine; each gets the machine back as the hook's user pointer.
struct MachineHooks {
  static void code(uc_engine*, uint64_t address, uint32_t, void* user) {
    static_cast<X86Machine*>(user)->runStub(static_cast<uint32_t>(address));
  }
  static void block(uc_engine*, uint64_t address, uint32_t size, void* user) {
    static_cast<X86Machine*>(user)->countBlock(static_cast<uint32_t>(address), size);
  }
  // Returning false leaves the access unhandled, so the engine stops after onMemoryFault has
  // recorded why.
  static bool memory(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* user) {
    const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
    const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    const bool unmapped =
        type == UC_MEM_READ_UNMAPPED || type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_FETCH_UNMAPPED;
    static_cast<X86Machine*>(user)->onMemoryFault(write, fetch, unmapped, static_cast<uint32_t>(address));
    return false;
  }
  static void interrupt(uc_engine*, uint32_t number, void* user) {
    static_cast<X86Machine*>(user)->onInterrupt(number);
  }
  static bool invalidInstruction(uc_engine*, void* user) {
    auto* m = static_cast<X86Machine*>(user);
    m->fail("invalid instruction" + m->where());
    return false;
  }
};

// Order matters: the static area must be mapped before the float slot and the descriptor table are
// allocated in it, and the thread block must be mapped before setUpEnvironment writes into it.
X86Machine::X86Machine() : blockSizes(kBlockCache) {
  uc_engine* engine = nullptr;
  check(uc_open(UC_ARCH_X86, UC_MODE_32, &engine), "cannot start the x86 emulator");
  uc = engine;
  map(kStackBottom, kStackSize, "stack");
  map(kHeapBase, kHeapSize, "heap");
  heapBlocks = std::make_unique<EmulatedHeap>(kHeapBase, kHeapSize);
  // Execute-only, so data reads or writes of an import address fault, and onMemoryFault can name
  // the import.
  check(uc_mem_map(uc, kStubBase, kStubSize, UC_PROT_EXEC), "cannot map the stub page");
  regions[kStubBase] = {kStubBase, kStubSize, "import stubs"};
  check(uc_mem_map(uc, kCodeBase, kCodeSize, UC_PROT_READ | UC_PROT_EXEC), "cannot map the code page");
  regions[kCodeBase] = {kCodeBase, kCodeSize, "loader code"};
  map(kStaticBase, kStaticSize, "runtime data");
  map(kTeb, 0x2000, "thread and process environment");
  staticNext = kStaticBase;
  // Skips the exit hlt at +0 and the float trampoline at +0x10.
  codeNext = kCodeBase + 0x40;

  const uint8_t exitCode[] = {kHlt};
  write(kExit, exitCode, sizeof(exitCode));
  // Allocated first, then patched into the trampoline's address operand.
  floatSlot = allocateStatic(4);
  uint8_t floatReturn[7] = {0xd9, 0x1d, 0, 0, 0, 0, kHlt};  // fstp dword [floatSlot]; hlt
  std::memcpy(floatReturn + 2, &floatSlot, 4);
  write(kFloatReturn, floatReturn, sizeof(floatReturn));

  setUpSegments();
  setUpEnvironment();

  uc_hook h;
  // Fires before each instruction in the stub page, so a handler runs before the stub's own ret.
  check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&MachineHooks::code), this, kStubBase,
                    kStubBase + kStubSize - 1),
        "cannot hook the stub page");
  hooks.push_back(h);
  check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&MachineHooks::code), this, kFailingBase,
                    kFailingBase + kFailingSize - 1),
        "cannot hook the failing stubs");
  hooks.push_back(h);
  // Instructions are counted a translated block at a time: a hook on every
  // instruction would slow rendering down by half.
  check(uc_hook_add(uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&MachineHooks::block), this, 1, 0),
        "cannot hook the block counter");
  hooks.push_back(h);
  check(uc_hook_add(uc, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&MachineHooks::memory), this, 1, 0),
        "cannot hook memory faults");
  hooks.push_back(h);
  check(uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&MachineHooks::interrupt), this, 1, 0),
        "cannot hook interrupts");
  hooks.push_back(h);
  check(
      uc_hook_add(uc, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&MachineHooks::invalidInstruction), this, 1, 0),
      "cannot hook invalid instructions");
  hooks.push_back(h);
}

X86Machine::~X86Machine() {
  if (uc) uc_close(uc);
}

void X86Machine::setUpSegments() {
  // Four eight-byte entries; selector 0x08 is code, 0x10 data and 0x18 FS, each being its index
  // times 8.
  const uint32_t gdt = allocateStatic(4 * 8, 16);
  const uint64_t table[4] = {
      0, segmentDescriptor(0, 0xfffff, 0x9b, 0xc),  // code: present, ring 0, executable, readable; 4 KiB units, 32-bit
      segmentDescriptor(0, 0xfffff, 0x93, 0xc),     // data: present, ring 0, writable
      segmentDescriptor(kTeb, 0xfff, 0x93, 0x4)};   // FS: the thread block, byte units
  write(gdt, table, sizeof(table));
  uc_x86_mmr gdtr{};
  gdtr.base = gdt;
  gdtr.limit = sizeof(table) - 1;
  // The descriptor table must be loaded before the segment registers, or their selectors would not
  // resolve.
  check(uc_reg_write(uc, UC_X86_REG_GDTR, &gdtr), "cannot load the descriptor table");
  const int dataSelector = 0x10;
  const int fsSelector = 0x18;
  check(uc_reg_write(uc, UC_X86_REG_SS, &dataSelector), "cannot load SS");
  check(uc_reg_write(uc, UC_X86_REG_DS, &dataSelector), "cannot load DS");
  check(uc_reg_write(uc, UC_X86_REG_ES, &dataSelector), "cannot load ES");
  check(uc_reg_write(uc, UC_X86_REG_FS, &fsSelector), "cannot load FS");
  // SSE on (OSFXSR, OSXMMEXCPT), x87 present and not emulated.
  setReg(UC_X86_REG_CR4, reg(UC_X86_REG_CR4) | 0x600);
  // Sets CR0 bit 1 (MP) and clears bit 2 (EM).
  setReg(UC_X86_REG_CR0, (reg(UC_X86_REG_CR0) | 0x2) & ~0x4u);
  setReg(UC_X86_REG_FPCW, kWindowsFpuControl);
  setReg(UC_X86_REG_MXCSR, kDefaultMxcsr);
}

void X86Machine::setUpEnvironment() {
  // One pointer per static-TLS module; the thread block's TLS pointer field points here.
  tlsArray = allocateStatic(4 * kStaticTlsModules);
  // 0xffffffff is the end marker of an empty exception handler chain.
  write32(kTeb + kTebExceptionList, 0xffffffff);
  // The stack base is its top, 0x00300000, and the limit its bottom.
  write32(kTeb + kTebStackBase, kStackBottom + kStackSize);
  write32(kTeb + kTebStackLimit, kStackBottom);
  write32(kTeb + kTebSelf, kTeb);
  write32(kTeb + kTebProcessId, processId());
  write32(kTeb + kTebThreadId, threadId());
  write32(kTeb + kTebTlsPointer, tlsArray);
  write32(kTeb + kTebPeb, kPeb);
  write32(kPeb + kPebProcessHeap, kHeapBase);
}

uint32_t X86Machine::threadEnvironment() const {
  return kTeb;
}
uint32_t X86Machine::processEnvironment() const {
  return kPeb;
}
uint32_t X86Machine::lastError() const {
  return read32(kTeb + kTebLastError);
}
void X86Machine::setLastError(uint32_t code) {
  write32(kTeb + kTebLastError, code);
}

// The index is not range-checked; the slot address is computed from it directly.
uint32_t X86Machine::tlsSlot(int index) const {
  return read32(kTeb + kTebTlsSlots + 4 * static_cast<uint32_t>(index));
}

void X86Machine::setTlsSlot(int index, uint32_t value) {
  write32(kTeb + kTebTlsSlots + 4 * static_cast<uint32_t>(index), value);
}

// The address must be page-aligned; the size is rounded up to whole pages and capped at
// 0xfffff000, so 0x1801 becomes 0x2000. The cached block sizes are dropped because code may now
// appear at addresses they describe.
void X86Machine::map(uint32_t address, uint32_t size, const std::string& name) {
  if (address % kPage) throw PeError("address " + hex(address) + " for " + name + " is not page-aligned");
  size = static_cast<uint32_t>(std::min<uint64_t>((uint64_t{size} + 0xfff) & ~0xfffull, 0xfffff000u));
  if (!isFree(address, size)) throw PeError("address range " + hex(address) + " for " + name + " is taken");
  check(uc_mem_map(uc, address, size, UC_PROT_ALL), ("cannot map " + name).c_str());
  regions[address] = {address, size, name};
  std::fill(blockSizes.begin(), blockSizes.end(), BlockSize{});
}

// Only a region's exact base unmaps it; any other address is ignored.
void X86Machine::unmap(uint32_t address) {
  auto found = regions.find(address);
  if (found == regions.end()) return;
  uc_mem_unmap(uc, address, found->second.size);
  regions.erase(found);
  // Code loaded here later is other code.
  std::fill(blockSizes.begin(), blockSizes.end(), BlockSize{});
}

bool X86Machine::isFree(uint32_t address, uint32_t size) const {
  // Address 0, size 0 and any range reaching past 2 GiB are never free, so 0 can serve findFree as
  // "none found".
  if (address == 0 || size == 0 || static_cast<uint64_t>(address) + size > 0x80000000ull) return false;
  for (const auto& [base, r] : regions) {
    // Half-open ranges overlap when each starts before the other ends.
    if (address < base + r.size && base < address + size) return false;
  }
  return true;
}

// Tries 64 KiB-aligned addresses upward from from rounded up: from 0x10001234 tries 0x10010000
// first. Returns 0 when nothing fits below 2 GiB.
uint32_t X86Machine::findFree(uint32_t size, uint32_t from) const {
  for (uint64_t a = (from + 0xffffull) & ~0xffffull; a + size <= 0x80000000ull; a += 0x10000) {
    if (isFree(static_cast<uint32_t>(a), size)) return static_cast<uint32_t>(a);
  }
  return 0;
}

std::optional<MachineRegion> X86Machine::regionAt(uint32_t address) const {
  // upper_bound finds the first region starting above address, so the one before it is the only
  // candidate; the unsigned subtraction then tests whether address lies inside it.
  auto it = regions.upper_bound(address);
  if (it == regions.begin()) return std::nullopt;
  --it;
  if (address - it->first >= it->second.size) return std::nullopt;
  return it->second;
}

// Walks from region to region, so adjacent regions count as one span; a gap gives false and size 0
// gives true.
bool X86Machine::isMapped(uint32_t address, uint64_t size) const {
  const uint64_t end = uint64_t{address} + size;
  for (uint64_t at = address; at < end;) {
    const auto r = at <= 0xffffffffu ? regionAt(static_cast<uint32_t>(at)) : std::nullopt;
    if (!r) return false;
    at = uint64_t{r->base} + r->size;
  }
  return true;
}

// Size 0 does nothing; any unmapped byte in the range throws.
void X86Machine::read(uint32_t address, void* data, size_t size) const {
  if (size == 0) return;
  if (uc_mem_read(uc, address, data, size) != UC_ERR_OK) {
    throw PeError("read of " + std::to_string(size) + " bytes at " + hex(address) + " outside mapped memory");
  }
}

void X86Machine::write(uint32_t address, const void* data, size_t size) {
  if (size == 0) return;
  if (uc_mem_write(uc, address, data, size) != UC_ERR_OK) {
    throw PeError("write of " + std::to_string(size) + " bytes at " + hex(address) + " outside mapped memory");
  }
}

uint32_t X86Machine::read32(uint32_t address) const {
  uint32_t v;
  read(address, &v, 4);
  return v;
}

void X86Machine::write32(uint32_t address, uint32_t value) {
  write(address, &value, 4);
}

void X86Machine::checkSpan(uint32_t address, size_t size) const {
  // For example, 0x20 bytes at 0xfffffff0 end past 4 GiB and throw.
  if (uint64_t{address} + size > 0x100000000ull) {
    throw PeError(std::to_string(size) + " bytes at " + hex(address) + " run past the end of the address space");
  }
}

void X86Machine::fill(uint32_t address, uint8_t value, size_t size) {
  // A piece at a time: a size the emulated code made up costs no host memory.
  checkSpan(address, size);
  // At most 64 KiB of host memory; size 0 makes an empty buffer and the loop does not run.
  std::vector<uint8_t> bytes(std::min<size_t>(size, kCopyPiece), value);
  for (size_t done = 0; done < size; done += bytes.size()) {
    write(address + static_cast<uint32_t>(done), bytes.data(), std::min(bytes.size(), size - done));
  }
}

void X86Machine::copy(uint32_t to, uint32_t from, size_t size) {
  // Overlapping ranges copy as memmove does: from the end when moving up.
  checkSpan(to, size);
  checkSpan(from, size);
  std::vector<uint8_t> bytes(std::min<size_t>(size, kCopyPiece));
  // Backwards only when the destination starts inside the source. From 0x1000 to 0x1800 with size
  // 0x20000, the first piece copies offset 0x10000 and the second offset 0.
  const bool backwards = to > from && to - from < size;
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(bytes.size(), size - done);
    const uint32_t offset = static_cast<uint32_t>(backwards ? size - done - n : done);
    read(from + offset, bytes.data(), n);
    write(to + offset, bytes.data(), n);
    done += n;
  }
}

// Returns memcmp's sign for the first differing piece, or 0 when all size bytes match.
int X86Machine::compare(uint32_t a, uint32_t b, size_t size) const {
  checkSpan(a, size);
  checkSpan(b, size);
  std::vector<uint8_t> x(std::min<size_t>(size, kCopyPiece)), y(x.size());
  for (size_t done = 0; done < size; done += x.size()) {
    const size_t n = std::min(x.size(), size - done);
    read(a + static_cast<uint32_t>(done), x.data(), n);
    read(b + static_cast<uint32_t>(done), y.data(), n);
    if (const int order = std::memcmp(x.data(), y.data(), n)) return order;
  }
  return 0;
}

// Returns the address of the first byte equal to value within size bytes, or nothing when there is
// none.
std::optional<uint32_t> X86Machine::find(uint32_t address, uint8_t value, size_t size) const {
  std::vector<uint8_t> bytes(std::min<size_t>(size, kCopyPiece));
  for (size_t done = 0; done < size; done += bytes.size()) {
    const size_t n = std::min(bytes.size(), size - done);
    read(address + static_cast<uint32_t>(done), bytes.data(), n);
    if (const void* hit = std::memchr(bytes.data(), value, n)) {
      return address +
             static_cast<uint32_t>(done + static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes.data()));
    }
  }
  return std::nullopt;
}

std::string X86Machine::readString(uint32_t address, size_t limit) const {
  std::string text;
  char chunk[256];
  while (text.size() < limit) {
    // Read up to the end of the page so a string ending just before unmapped memory reads fine.
    const size_t n = std::min<size_t>({sizeof(chunk), 0x1000 - ((address + text.size()) & 0xfff), limit - text.size()});
    read(address + static_cast<uint32_t>(text.size()), chunk, n);
    const size_t len = strnlen(chunk, n);
    text.append(chunk, len);
    // A NUL inside the piece ends the string; reaching limit without one throws, as limit 0 does
    // at once.
    if (len < n) return text;
  }
  throw PeError("unterminated text at " + hex(address));
}

// Reads one 16-bit unit at a time; limit counts units, and reaching it without a zero unit throws.
std::u16string X86Machine::readWideString(uint32_t address, size_t limit) const {
  std::u16string text;
  for (uint32_t at = address; text.size() < limit; at += 2) {
    uint16_t c;
    read(at, &c, 2);
    if (c == 0) return text;
    text.push_back(static_cast<char16_t>(c));
  }
  throw PeError("unterminated wide text at " + hex(address));
}

void X86Machine::writeString(uint32_t address, const std::string& text) {
  // Writes the terminating NUL as well.
  write(address, text.c_str(), text.size() + 1);
}

uint32_t X86Machine::allocateStatic(uint32_t size, uint32_t align) {
  // Rounds up to align, which must not be 0: staticNext 0x7f200004 with align 16 gives 0x7f200010.
  const uint32_t at = (staticNext + align - 1) / align * align;
  if (at + size > kStaticBase + kStaticSize) throw PeError("runtime data area is full");
  staticNext = at + size;
  return at;
}

// Returns the slot address that the import resolves to. A stdcall stub with three argument words
// ends in a ret popping 12 bytes; cdecl stubs end in a plain ret. Double stubs begin with an fld
// of their scratch cell, which runStub fills before that fld executes. The longest stub, nine
// bytes, fits its 16-byte slot.
uint32_t X86Machine::addStub(const std::string& name, CallConv conv, int argWords, ResultKind result,
                             StubHandler handler) {
  const uint32_t index = static_cast<uint32_t>(stubs.size());
  if ((index + 1) * kStubSlot > kStubSize) throw PeError("too many import stubs");
  const uint32_t address = kStubBase + index * kStubSlot;
  Stub stub{name, conv, argWords, result, std::move(handler), 0};
  std::vector<uint8_t> code;
  if (result == ResultKind::Double) {
    stub.scratch = allocateStatic(8);
    code = {0xdd, 0x05};  // fld qword [scratch]
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(stub.scratch >> (8 * i)));
  }
  const uint32_t popBytes = conv == CallConv::Stdcall ? 4 * static_cast<uint32_t>(argWords) : 0;
  if (popBytes) {
    code.insert(code.end(), {0xc2, static_cast<uint8_t>(popBytes), static_cast<uint8_t>(popBytes >> 8)});
  } else {
    code.push_back(0xc3);
  }
  write(address, code.data(), code.size());
  stubs.push_back(std::move(stub));
  return address;
}

// Each gets an execute-only page holding a single ret; the code hook on its first byte fails the
// run with message before that ret executes.
uint32_t X86Machine::addFailingStub(const std::string& name, const std::string& message) {
  const uint32_t address = kFailingBase + static_cast<uint32_t>(failingStubs.size()) * kPage;
  if (address >= kFailingBase + kFailingSize) throw PeError("too many unimplemented imports");
  check(uc_mem_map(uc, address, kPage, UC_PROT_EXEC), "cannot map a failing stub");
  regions[address] = {address, kPage, "import " + name};
  const uint8_t ret = 0xc3;
  write(address, &ret, 1);
  failingStubs.push_back({name, message});
  return address;
}

uint32_t X86Machine::addCode(const std::vector<uint8_t>& code) {
  // Bump-allocates 16-byte-aligned code after codeNext.
  const uint32_t at = (codeNext + 15) & ~15u;
  if (at + code.size() > kCodeBase + kCodeSize) throw PeError("loader code page is full");
  write(at, code.data(), code.size());
  codeNext = at + static_cast<uint32_t>(code.size());
  return at;
}

// Empty for addresses that are not a known stub.
std::string X86Machine::stubName(uint32_t address) const {
  if (address >= kFailingBase && address < kFailingBase + kFailingSize) {
    const uint32_t index = (address - kFailingBase) / kPage;
    return index < failingStubs.size() ? failingStubs[index].first : std::string();
  }
  if (address < kStubBase || address >= kStubBase + kStubSize) return {};
  const uint32_t index = (address - kStubBase) / kStubSlot;
  return index < stubs.size() ? stubs[index].name : std::string();
}

void X86Machine::fail(const std::string& message) {
  // Keeps the first message, so faults that follow from stopping cannot hide the cause.
  if (failure.empty()) failure = message;
  uc_emu_stop(uc);
}

// Called for every instruction the hooks see in both stub ranges.
void X86Machine::runStub(uint32_t address) {
  if (address >= kFailingBase && address < kFailingBase + kFailingSize) {
    const uint32_t index = (address - kFailingBase) / kPage;
    if (address % kPage == 0 && index < failingStubs.size()) fail(failingStubs[index].second);
    return;
  }
  const uint32_t offset = address - kStubBase;
  // Only a slot's first byte runs the handler; the fld or ret after it passes through.
  if (offset % kStubSlot != 0 || offset / kStubSlot >= stubs.size()) return;  // the slot's ret itself
  Stub& stub = stubs[offset / kStubSlot];
  if (!stub.handler) {
    fail(stub.name + " has no implementation");
    return;
  }
  try {
    // ESP is read before the stub's ret pops anything.
    ImportCall callInfo(*this, reg(UC_X86_REG_ESP));
    stub.handler(callInfo);
    // A double goes to the scratch cell, because the stub's fld reads it after this hook returns.
    if (stub.result == ResultKind::Double) {
      write(stub.scratch, &callInfo.doubleResult, 8);
    } else {
      setReg(UC_X86_REG_EAX, callInfo.result);
    }
  } catch (const std::exception& e) {
    fail(stub.name + ": " + e.what());
  }
}

void X86Machine::countBlock(uint32_t address, uint32_t bytes) {
  // A direct-mapped cache indexed by (address ^ address >> 13) % kBlockCache; a colliding block
  // replaces the entry.
  BlockSize& known = blockSizes[(address ^ (address >> 13)) % kBlockCache];
  if (known.address != address || known.instructions == 0) {
    // The block is running, so the emulator has it translated: asking for
    // it only looks it up. Should it not answer, every byte counts as one
    // instruction, which can only stop a run sooner.
    uc_tb tb{};
    const bool found = uc_ctl_request_cache(uc, address, &tb) == UC_ERR_OK && tb.pc == address && tb.icount != 0;
    known = {address, found ? tb.icount : std::max<uint32_t>(bytes, 1)};
  }
  executed += known.instructions;
  // Fails only on the block that crosses the budget: with allowed 1000, executed 995 and a
  // 10-instruction block, 1005 exceeds 1000 while 995 does not, so later blocks add no second
  // message.
  if (executed > allowed && executed - known.instructions <= allowed) {
    fail("the emulated code did not return within " + std::to_string(allowed) + " instructions" + where());
  }
}

void X86Machine::onMemoryFault(bool write, bool fetch, bool unmapped, uint32_t address) {
  const std::string what = fetch ? "execution" : write ? "write" : "read";
  // Only data accesses are matched against stubs.
  const std::string stub = fetch ? std::string() : stubName(address);
  if (!stub.empty()) {
    const bool failing = address >= kFailingBase && address < kFailingBase + kFailingSize;
    fail("import " + stub + (failing ? " is not implemented by the loader" : " is a function here") +
         " but the code uses it as a variable (" + what + " at " + hex(address) + ")" + where());
    return;
  }
  std::string detail = unmapped ? "unmapped memory" : "protected memory";
  // Faults in the 64 KiB just below the stack bottom are labelled a stack overflow.
  if (address >= kStackBottom - 0x10000 && address < kStackBottom) detail += " (stack overflow)";
  fail("emulated " + what + " at " + hex(address) + " in " + detail + where());
}

void X86Machine::onInterrupt(uint32_t number) {
  static const char* const names[] = {"divide error",
                                      "debug",
                                      "NMI",
                                      "breakpoint",
                                      "overflow",
                                      "bound range",
                                      "invalid opcode",
                                      "no math unit",
                                      "double fault",
                                      "",
                                      "invalid TSS",
                                      "segment not present",
                                      "stack fault",
                                      "general protection",
                                      "page fault",
                                      "",
                                      "x87 floating-point error",
                                      "alignment check",
                                      "machine check",
                                      "SIMD floating-point error"};
  // Empty entries and vectors from 20 up read "interrupt"; every interrupt, breakpoints included,
  // stops the run.
  std::string name = number < std::size(names) && names[number][0] ? names[number] : "interrupt";
  fail("processor exception " + std::to_string(number) + " (" + name + ")" + where());
}

std::string X86Machine::where() const {
  const uint32_t eip = reg(UC_X86_REG_EIP);
  std::string text = " (EIP " + hex(eip);
  if (auto r = regionAt(eip)) text += " in " + r->name + " +" + hex(eip - r->base);
  return text + ")";
}

// The engine's return code is not checked; v stays 0 if nothing is written.
uint32_t X86Machine::reg(int id) const {
  uint32_t v = 0;
  uc_reg_read(uc, id, &v);
  return v;
}

void X86Machine::setReg(int id, uint32_t value) {
  uc_reg_write(uc, id, &value);
}

uint32_t X86Machine::run(uint32_t address, const std::vector<uint32_t>& args, uint32_t returnAddress, uint32_t until,
                         uint64_t budget) {
  // A handler calling back into emulated code from runStub throws here.
  if (inCall) throw PeError("the emulated code is already running: calls into it cannot nest");
  // Once set, halted refuses every later call.
  if (!halted.empty()) throw PeError("the emulated process takes no more calls: " + halted);
  // Each call starts on an empty stack, 16-byte aligned at the return address as on entry from a host.
  uint32_t sp = (kStackBottom + kStackSize - 64 - 4 * static_cast<uint32_t>(args.size())) & ~15u;
  for (size_t i = 0; i < args.size(); ++i) write32(sp + 4 * static_cast<uint32_t>(i), args[i]);
  sp -= 4;
  write32(sp, returnAddress);
  setReg(UC_X86_REG_ESP, sp);
  // EBP 0 ends any frame-pointer chain.
  setReg(UC_X86_REG_EBP, 0);
  failure.clear();
  executed = 0;
  allowed = budget;
  inCall = true;
  // Emulation ends when EIP reaches until; there is no timeout or count limit, since countBlock
  // enforces the budget.
  const uc_err e = uc_emu_start(uc, address, until, 0, 0);
  inCall = false;
  // Checked before failure, so the machine halts even when another message was recorded.
  if (executed > allowed) {
    // Stopped somewhere inside its work: nothing the process holds can be trusted now.
    halted = "an earlier call did not return within " + std::to_string(allowed) + " instructions";
    throw PeError(failure.empty() ? halted : failure);
  }
  if (!failure.empty()) throw PeError(failure);
  if (e != UC_ERR_OK) throw PeError(std::string("emulation stopped: ") + uc_strerror(e) + where());
  // Stopping anywhere but until is an error.
  if (reg(UC_X86_REG_EIP) != until) throw PeError("emulation stopped before the function returned" + where());
  ++calls;
  return reg(UC_X86_REG_EAX);
}

uint32_t X86Machine::call(uint32_t address, const std::vector<uint32_t>& args, uint64_t budget) {
  // The function returns onto the hlt at kExit, and emulation stops on reaching that address.
  return run(address, args, kExit, kExit, budget);
}

float X86Machine::callFloat(uint32_t address, const std::vector<uint32_t>& args, uint64_t budget) {
  // The function returns into the trampoline, which pops ST0 into floatSlot before stopping at
  // kFloatExit.
  run(address, args, kFloatReturn, kFloatExit, budget);
  float value;
  read(floatSlot, &value, 4);
  return value;
}
