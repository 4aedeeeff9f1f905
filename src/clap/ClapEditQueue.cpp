/*
 * Moves edits from the main thread to the host through a ring with one producer and one consumer.
 * Push writes a slot and then releases the written counter. Drain acquires that counter, turns
 * each edit into a CLAP value or gesture event, and releases the read counter. Both counters run
 * free and wrap.
 */
#include "ClapEditQueue.h"

bool ClapEditQueue::push(const Edit& edit) {
  const uint32_t w = written.load(std::memory_order_relaxed);
  // Unsigned subtraction counts the edits in flight even across a wrap, e.g. written 2 after
  // wrapping, read 4294967295 gives 3. Because 1024 divides 2^32, w % kCapacity stays continuous
  // at the wrap.
  if (w - read.load(std::memory_order_acquire) >= kCapacity) return false;
  ring[w % kCapacity] = edit;
  written.store(w + 1, std::memory_order_release);
  return true;
}

bool ClapEditQueue::empty() const {
  return written.load(std::memory_order_acquire) == read.load(std::memory_order_relaxed);
}

void ClapEditQueue::drain(const clap::OutputEvents* out) {
  if (!out || !out->tryPush) return;
  const uint32_t w = written.load(std::memory_order_acquire);
  uint32_t r = read.load(std::memory_order_relaxed);
  for (; r != w; ++r) {
    const Edit& edit = ring[r % kCapacity];
    bool taken = false;
    if (edit.type == clap::kParamValue) {
      clap::ParamValueEvent event = {};
      event.header = {sizeof(event), 0, clap::kCoreEventSpace, clap::kParamValue, 0};
      event.paramId = edit.paramId;
      event.noteId = -1;
      event.portIndex = -1;
      event.channel = -1;
      event.key = -1;
      event.value = edit.value;
      taken = out->tryPush(out, &event.header);
    } else {
      clap::ParamGestureEvent event = {};
      event.header = {sizeof(event), 0, clap::kCoreEventSpace, edit.type, 0};
      event.paramId = edit.paramId;
      taken = out->tryPush(out, &event.header);
    }
    // A refused event leaves r on that edit, so it and every edit after it stay queued for the
    // next drain.
    if (!taken) break;
  }
  read.store(r, std::memory_order_release);
}
