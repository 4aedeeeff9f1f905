// Counts every allocation the program makes while counting is on: the
// global operator new in all its forms and the C allocation functions are
// replaced for the whole test program (CountingAllocator.cpp). Left out of
// sanitizer builds, whose runtimes replace the same functions.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DRUMS_COUNTING_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DRUMS_COUNTING_ALLOCATOR 0
#endif
#endif
#ifndef DRUMS_COUNTING_ALLOCATOR
#define DRUMS_COUNTING_ALLOCATOR 1
#endif

namespace counting_allocator {

/// Allocations made between start() and stop().
void start();
long stop();

}  // namespace counting_allocator
