/*
 * Counts heap allocations made between counting_allocator::start() and stop(). When
 * DRUMS_COUNTING_ALLOCATOR is set, malloc, calloc, realloc and every global operator new form call
 * count() and then pass on to glibc's own allocator. Frees and deletes pass straight through and
 * are never counted. The counter grows only while the flag is on, so start() must come before the
 * code under test and stop() after it.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

[[maybe_unused]] void count() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace counting_allocator {

void start() {
  // The counter is zeroed before the flag is set, so nothing tallied in an earlier run is carried
  // into this one.
  allocations = 0;
  counting = true;
}

long stop() {
  counting = false;
  return allocations.load();
}

}  // namespace counting_allocator

#if DRUMS_COUNTING_ALLOCATOR

// The C functions, counted on their way to the C library's own (glibc).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
  count();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  count();
  return __libc_calloc(n, size);
}
void* realloc(void* pointer, size_t size) {
  count();
  return __libc_realloc(pointer, size);
}
// Releasing memory is not counted; the tally holds allocations only.
void free(void* pointer) {
  __libc_free(pointer);
}
}

namespace {

void* allocate(size_t size) {
  count();
  // A zero-byte request is raised to one byte, so a null from glibc means real failure and the
  // throwing operator new forms throw only then.
  return __libc_malloc(size ? size : 1);
}

void* allocateAligned(size_t size, std::align_val_t alignment) {
  count();
  return __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
// Every delete form, aligned ones included, ends in __libc_free, the same glibc allocator that
// allocate and allocateAligned draw from.
void operator delete(void* p) noexcept {
  __libc_free(p);
}
void operator delete[](void* p) noexcept {
  __libc_free(p);
}
void operator delete(void* p, size_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
  __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  __libc_free(p);
}

#endif
