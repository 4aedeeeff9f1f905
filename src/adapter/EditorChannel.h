// Between a plug-in instance and its open editor, across threads: the
// host's value changes the editor has yet to show, a reload of every value,
// and the editor's edits on their way to the host. Formats whose hosts hear
// a plug-in's edits only in its process call (CLAP) and formats whose host
// changes arrive on the audio thread keep them here; the editor side reads
// them on the main thread.
//
// Changes: one bit per parameter and a reload flag, set with relaxed atomics
// from any thread, taken on the main thread; a change and its value travel
// apart (the editor reads the value from the instrument when it shows it).
// Edits: one producer (the main thread) and one consumer (process or flush,
// never both at once) over a ring whose positions are released after a slot
// is written and acquired before it is read. No locks, no allocation after
// reserve().
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

class EditorChannel {
 public:
  /// Edits a ring holds before the host has taken them.
  static constexpr uint32_t kCapacity = 1024;

  enum class EditKind : uint8_t { kBegin, kValue, kEnd };
  struct Edit {
    EditKind kind;
    int32_t index;  // the instrument's parameter
    double value;   // for kValue: the value as the format's host sees it
  };

  /// Room for the changes of `parameters` parameters (allocates); false
  /// without the memory.
  bool reserve(int32_t parameters);

  // The plug-in's side: any thread, never waits.
  /// Parameter `index` changed (an index out of range is ignored).
  void valueChanged(int32_t index);
  /// Every value changed (a state or program loaded).
  void reloaded();

  // The editor's side: the main thread.
  /// Forgets the changes so far, a reload included (an editor that has just
  /// read every value).
  void forget();
  /// The changes since the last call: reload() once when every value
  /// changed, else changed(index) for each parameter that did.
  template <class Reload, class Changed>
  void take(Reload&& reload, Changed&& changed);

  /// Queues an edit; false (nothing queued) when the ring is full.
  bool pushEdit(const Edit& edit);
  /// In process or flush: the queued edits in order, each handed to
  /// send(edit) until it answers false (that one is kept for the next call).
  template <class Send>
  void drainEdits(Send&& send);

 private:
  int32_t parameters = 0;
  std::unique_ptr<std::atomic<uint32_t>[]> changedBits;
  std::atomic<bool> reloadPending{false};

  std::array<Edit, kCapacity> ring{};
  std::atomic<uint32_t> written{0};  // edits pushed so far (wrapping)
  std::atomic<uint32_t> read{0};     // edits handed on so far
};

template <class Reload, class Changed>
void EditorChannel::take(Reload&& reload, Changed&& changed) {
  if (reloadPending.exchange(false, std::memory_order_relaxed)) {
    forget();
    reload();
    return;
  }
  for (int32_t first = 0; first < parameters; first += 32) {
    uint32_t bits = changedBits[static_cast<size_t>(first / 32)].exchange(0, std::memory_order_relaxed);
    for (; bits; bits &= bits - 1) changed(first + std::countr_zero(bits));
  }
}

template <class Send>
void EditorChannel::drainEdits(Send&& send) {
  const uint32_t w = written.load(std::memory_order_acquire);
  uint32_t r = read.load(std::memory_order_relaxed);
  for (; r != w && send(ring[r % kCapacity]); ++r) {
  }
  read.store(r, std::memory_order_release);
}
