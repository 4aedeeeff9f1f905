// The editor's edits on their way to the host: gesture begins, values and
// gesture ends the editor makes on the main thread, handed to the host as
// output events of the next process or flush call (CLAP hears a plug-in's
// own changes nowhere else). One producer (the main thread) and one
// consumer (process or flush, which never run at once); no locks, no
// allocation. The ring's positions are atomics: a slot is written before
// its position is released, and read after that position is acquired.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "ClapInterface.h"

class ClapEditQueue {
 public:
  static constexpr uint32_t kCapacity = 1024;

  struct Edit {
    uint16_t type;  // kParamGestureBegin, kParamValue or kParamGestureEnd
    clap::Id paramId;
    double value;
  };

  /// Main thread. False (nothing queued) when the ring is full.
  bool push(const Edit& edit);
  /// In process or flush: each queued edit as an event at frame 0, in order,
  /// until the host refuses one (kept for the next call).
  void drain(const clap::OutputEvents* out);
  bool empty() const;

 private:
  std::array<Edit, kCapacity> ring{};
  std::atomic<uint32_t> written{0};  // edits pushed so far (wrapping)
  std::atomic<uint32_t> read{0};     // edits handed to the host so far
};
