// Values that cross threads (parameters, filter choices) are single 32-bit
// stores that need no ordering: read and write them as relaxed atomics so
// the audio thread never sees a torn value and race detectors stay quiet.
#pragma once

#include <atomic>

template <typename T>
inline T loadRelaxed(const T& value) {
  return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_relaxed);
}

template <typename T>
inline void storeRelaxed(T& target, T value) {
  std::atomic_ref<T>(target).store(value, std::memory_order_relaxed);
}
