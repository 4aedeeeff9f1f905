// A 32-bit x86 Windows process in miniature, on the Unicorn CPU emulator:
// flat code and data segments, FS pointing at a thread environment block
// (with its process environment block, stack bounds and TLS slots), one
// stack, one heap range, and a stub page where every imported function the
// host implements has a slot. The emulated code calls a stub like any
// function; a hook on the slot runs the host-side implementation, which
// reads the stack arguments and sets the result, and the slot's own `ret`
// (or `ret n` for callee-pops functions) returns to the caller.
//
// Host code calls emulated functions with call() and callFloat(); a run
// ends when the function returns to the machine's exit address. Anything
// that stops a run early (an unimplemented import, a bad memory access, an
// invalid instruction, a processor exception) ends call() with a PeError
// naming the cause. The machine runs one call at a time.
//
// Every call has an instruction budget: code that has not returned after
// that many instructions (a loop that never ends) is stopped. Such a run
// leaves the process halfway through some work, so the machine refuses
// every later call and says why.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EmulatedHeap.h"

struct uc_struct;
class ImportCall;

enum class CallConv {
  Cdecl,    // caller pops the arguments
  Stdcall,  // callee pops the arguments
};

enum class ResultKind {
  Integer,  // EAX
  Double,   // ST0
};

using StubHandler = std::function<void(ImportCall&)>;

struct MachineRegion {
  uint32_t base = 0;
  uint32_t size = 0;
  std::string name;
};

class X86Machine {
 public:
  X86Machine();
  ~X86Machine();
  X86Machine(const X86Machine&) = delete;
  X86Machine& operator=(const X86Machine&) = delete;

  // Address space. map() gives readable, writable, executable memory.
  void map(uint32_t address, uint32_t size, const std::string& name);
  void unmap(uint32_t address);
  bool isFree(uint32_t address, uint32_t size) const;
  // Lowest free 64 KiB-aligned range of size bytes at or above from, or 0.
  uint32_t findFree(uint32_t size, uint32_t from) const;
  std::optional<MachineRegion> regionAt(uint32_t address) const;
  // Whether every byte of the range lies in mapped regions.
  bool isMapped(uint32_t address, uint64_t size) const;

  void read(uint32_t address, void* data, size_t size) const;
  void write(uint32_t address, const void* data, size_t size);
  uint32_t read32(uint32_t address) const;
  void write32(uint32_t address, uint32_t value);
  void fill(uint32_t address, uint8_t value, size_t size);
  // memmove, memcmp and memchr on emulated memory; sizes may be anything
  // (an unmapped byte ends the work with a PeError).
  void copy(uint32_t to, uint32_t from, size_t size);
  int compare(uint32_t a, uint32_t b, size_t size) const;
  std::optional<uint32_t> find(uint32_t address, uint8_t value, size_t size) const;
  // Text up to its zero (at most limit bytes); throws PeError when unterminated.
  std::string readString(uint32_t address, size_t limit = 1 << 20) const;
  std::u16string readWideString(uint32_t address, size_t limit = 1 << 20) const;
  // Writes text and its terminating zero.
  void writeString(uint32_t address, const std::string& text);

  // The heap range shared by every emulated heap.
  EmulatedHeap& heap() { return *heapBlocks; }
  // Memory that lives as long as the machine (runtime variables, host records).
  uint32_t allocateStatic(uint32_t size, uint32_t align = 8);

  // A host-implemented function: returns the address the emulated code calls.
  uint32_t addStub(const std::string& name, CallConv conv, int argWords, ResultKind result, StubHandler handler);
  // A stub that stops the run with message when called (or read as data).
  uint32_t addFailingStub(const std::string& name, const std::string& message);
  // Emulated code placed in the machine's code page; returns its address.
  uint32_t addCode(const std::vector<uint8_t>& code);
  // Called from a stub handler: stops the current run; call() then throws message.
  void fail(const std::string& message);
  // Name of the stub at address, or "" when it is none.
  std::string stubName(uint32_t address) const;

  // The budget of a call that does a bounded piece of work: start-up and
  // shutdown calls, entry points, opcodes, parameters. The plug-ins here
  // need under a hundred thousand instructions for these (a C++ exception
  // thrown and caught two million); code that touches memory runs at 20
  // to 60 million instructions a second, so a loop is stopped within a
  // few seconds.
  static constexpr uint64_t kCallBudget = 50'000'000;

  // Runs the cdecl or stdcall function at address with 32-bit argument words
  // and returns EAX; callFloat returns the float the function leaves in ST0.
  // A run that executes more than budget instructions stops with a PeError.
  uint32_t call(uint32_t address, const std::vector<uint32_t>& args, uint64_t budget = kCallBudget);
  float callFloat(uint32_t address, const std::vector<uint32_t>& args, uint64_t budget = kCallBudget);
  bool running() const { return inCall; }
  // Completed calls, and the instructions the last call ran (for statistics).
  uint64_t callCount() const { return calls; }
  uint64_t lastCallInstructions() const { return executed; }
  // Why the machine refuses calls ("" while it takes them): a run that ran
  // out of its instruction budget.
  const std::string& haltReason() const { return halted; }

  // Thread and process environment.
  uint32_t threadEnvironment() const;
  uint32_t processEnvironment() const;
  uint32_t threadId() const { return 0x1004; }
  uint32_t processId() const { return 0x1000; }
  uint32_t lastError() const;
  void setLastError(uint32_t code);
  static constexpr int kTlsSlots = 64;
  uint32_t tlsSlot(int index) const;
  void setTlsSlot(int index, uint32_t value);
  // The array that the thread block's ThreadLocalStoragePointer names: one
  // entry per module with static thread storage.
  uint32_t staticTlsArray() const { return tlsArray; }
  static constexpr int kStaticTlsModules = 64;

 private:
  struct Stub {
    std::string name;
    CallConv conv;
    int argWords;
    ResultKind result;
    StubHandler handler;
    uint32_t scratch;  // double results pass through here to the slot's fld
  };

  // Instructions of the translated block starting at an address, learnt
  // once per block: a direct-mapped cache.
  struct BlockSize {
    uint32_t address = 0;
    uint32_t instructions = 0;
  };
  static constexpr size_t kBlockCache = 8192;

  friend struct MachineHooks;
  void runStub(uint32_t address);
  // Throws PeError when size bytes from address would wrap around 4 GiB.
  void checkSpan(uint32_t address, size_t size) const;
  void countBlock(uint32_t address, uint32_t bytes);
  void onMemoryFault(bool write, bool fetch, bool unmapped, uint32_t address);
  void onInterrupt(uint32_t number);
  uint32_t run(uint32_t address, const std::vector<uint32_t>& args, uint32_t returnAddress, uint32_t until,
               uint64_t budget);
  uint32_t reg(int id) const;
  void setReg(int id, uint32_t value);
  std::string where() const;
  void setUpSegments();
  void setUpEnvironment();

  uc_struct* uc = nullptr;
  std::map<uint32_t, MachineRegion> regions;
  std::unique_ptr<EmulatedHeap> heapBlocks;
  std::vector<Stub> stubs;
  std::vector<std::pair<std::string, std::string>> failingStubs;  // name, message
  uint32_t codeNext = 0;
  uint32_t staticNext = 0;
  uint32_t floatSlot = 0;
  uint32_t tlsArray = 0;
  bool inCall = false;
  uint64_t calls = 0;
  std::string failure;
  std::string halted;
  uint64_t executed = 0;
  uint64_t allowed = 0;
  std::vector<BlockSize> blockSizes;
  std::vector<size_t> hooks;
};
