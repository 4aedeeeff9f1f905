/*
 * Keeps one atomic bit per parameter, 32 to a word, plus a reload flag; edits go through a
 * single-producer ring whose written and read counters only grow and are taken modulo kCapacity.
 */
#include "EditorChannel.h"

#include <new>

bool EditorChannel::reserve(int32_t count) {
  // Always at least one word: 31 parameters give 1, and 32 or 33 give 2.
  const size_t words = static_cast<size_t>(count > 0 ? count : 0) / 32 + 1;
  std::unique_ptr<std::atomic<uint32_t>[]> bits(new (std::nothrow) std::atomic<uint32_t>[words]);
  if (!bits) return false;
  for (size_t w = 0; w < words; ++w) bits[w].store(0, std::memory_order_relaxed);
  changedBits = std::move(bits);
  parameters = count > 0 ? count : 0;
  return true;
}

void EditorChannel::valueChanged(int32_t index) {
  if (index < 0 || index >= parameters) return;
  changedBits[static_cast<size_t>(index) / 32].fetch_or(1u << (index % 32), std::memory_order_relaxed);
}

void EditorChannel::reloaded() {
  reloadPending.store(true, std::memory_order_relaxed);
}

void EditorChannel::forget() {
  reloadPending.store(false, std::memory_order_relaxed);
  for (int32_t first = 0; first < parameters; first += 32)
    changedBits[static_cast<size_t>(first / 32)].store(0, std::memory_order_relaxed);
}

bool EditorChannel::pushEdit(const Edit& edit) {
  const uint32_t w = written.load(std::memory_order_relaxed);
  // Unsigned subtraction keeps the fill count right when the counters wrap; a difference of
  // kCapacity means full.
  if (w - read.load(std::memory_order_acquire) >= kCapacity) return false;
  ring[w % kCapacity] = edit;
  written.store(w + 1, std::memory_order_release);
  return true;
}
