// The allocator behind every heap of the emulated process (the process
// heap, HeapCreate heaps, malloc): blocks in one range of the emulated
// address space, bookkept here on the host so that a plug-in writing past
// its block cannot corrupt the allocator. First fit, 16-byte granules,
// neighbouring free ranges merged on release.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

class EmulatedHeap {
 public:
  EmulatedHeap(uint32_t base, uint32_t size);

  // Address of a new block of at least size bytes, or 0 when the range is full.
  uint32_t allocate(uint32_t size);
  // False when address is not the start of a live block (the block stays as it was).
  bool release(uint32_t address);
  // The size asked for when the live block at address was allocated.
  std::optional<uint32_t> blockSize(uint32_t address) const;

  size_t liveBlocks() const { return live.size(); }
  uint32_t bytesInUse() const { return inUse; }
  bool contains(uint32_t address) const { return address >= base && address - base < limit; }

 private:
  struct Block {
    uint32_t requested;
    uint32_t reserved;
  };

  uint32_t base;
  uint32_t limit;
  uint32_t inUse = 0;
  std::map<uint32_t, uint32_t> freeRanges;  // start -> length
  std::unordered_map<uint32_t, Block> live;
};
