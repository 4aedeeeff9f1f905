// A minimal lock for the harness's request log. MinGW's win32 thread model
// has no std::mutex, and the log is held only for a few instructions, so a
// spinning flag is enough. Meets BasicLockable for std::lock_guard.
#pragma once

#include <atomic>

class SpinLock {
 public:
  void lock() {
    while (flag.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() { flag.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag = ATOMIC_FLAG_INIT;
};
