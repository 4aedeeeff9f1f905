/*
 * First-fit allocator kept entirely on the host. freeRanges holds the free spans ordered by
 * address, and live maps each block's start to its requested and reserved sizes. allocate carves a
 * block from the lowest free span that fits. release gives the reserved span back and merges it
 * with any free neighbours, so adjacent free spans never stay split. inUse counts reserved bytes,
 * not requested ones.
 */
#include "EmulatedHeap.h"

#include <iterator>

namespace {

constexpr uint32_t kGranule = 16;

}  // namespace

EmulatedHeap::EmulatedHeap(uint32_t base, uint32_t size) : base(base), limit(size) {
  freeRanges[base] = size;
}

uint32_t EmulatedHeap::allocate(uint32_t size) {
  if (size > limit) return 0;
  // Sizes round up to whole granules: a request of 20 reserves 32. Zero still reserves 16, so
  // every live block has its own address.
  const uint32_t reserved = size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
  for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it) {
    if (it->second < reserved) continue;
    const uint32_t address = it->first;
    const uint32_t rest = it->second - reserved;
    freeRanges.erase(it);
    if (rest > 0) freeRanges[address + reserved] = rest;
    live[address] = Block{size, reserved};
    inUse += reserved;
    return address;
  }
  return 0;
}

bool EmulatedHeap::release(uint32_t address) {
  auto found = live.find(address);
  if (found == live.end()) return false;
  uint32_t start = address;
  uint32_t length = found->second.reserved;
  inUse -= length;
  live.erase(found);
  // lower_bound finds the first free span at or after start. Only its predecessor can end exactly
  // at start.
  auto next = freeRanges.lower_bound(start);
  if (next != freeRanges.end() && start + length == next->first) {
    length += next->second;
    next = freeRanges.erase(next);
  }
  if (next != freeRanges.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      length += prev->second;
      freeRanges.erase(prev);
    }
  }
  freeRanges[start] = length;
  return true;
}

std::optional<uint32_t> EmulatedHeap::blockSize(uint32_t address) const {
  auto found = live.find(address);
  if (found == live.end()) return std::nullopt;
  return found->second.requested;
}
