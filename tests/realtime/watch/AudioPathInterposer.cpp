// The audio-path watch: a library the real-time tests preload
// (LD_PRELOAD) in front of the C library. It stands in for every call that
// allocates, frees, takes or waits on a lock, sleeps, starts or joins a
// thread, opens or loads a file, or reads and writes one, and notes each
// such call made on a thread while that thread is inside the audio path
// (between audio_path_watch_enter() and audio_path_watch_leave(), which the
// test's host calls around each call into the plug-in's audio path). Every
// call is then carried out as usual, so a plug-in that breaks the rule still
// runs and the test names each offence afterwards.
//
// Only this file's own declarations are used for the calls it stands in for
// (no stdio, fcntl or pthread headers), so its definitions cannot clash with
// the C library's redirections (large-file names on 32-bit builds).
#include <dlfcn.h>
#include <execinfo.h>
#include <stdarg.h>
#include <stddef.h>

#include "AudioPathWatchApi.h"

#define EINVAL 22
#define ENOMEM 12
#define ENOSYS 38

extern "C" {
int* __errno_location();
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
}

namespace {

// Depth of audio-path scopes on this thread (initial-exec: no lookup that
// could allocate on first use).
__attribute__((tls_model("initial-exec"))) thread_local int audioDepth = 0;
// Set while the watch records, so its own calls are never counted.
__attribute__((tls_model("initial-exec"))) thread_local bool recording = false;

struct Offence {
  const char* call;
  int frameCount;
  void* frames[AUDIO_PATH_WATCH_FRAMES];
};
Offence offences[AUDIO_PATH_WATCH_KEPT];
// Relaxed atomics through the compiler's built-ins (no library headers here).
int offenceCount = 0;
bool ready = false;

void note(const char* call) {
  if (audioDepth == 0 || recording || !__atomic_load_n(&ready, __ATOMIC_RELAXED)) return;
  recording = true;
  const int n = __atomic_fetch_add(&offenceCount, 1, __ATOMIC_RELAXED);
  if (n < AUDIO_PATH_WATCH_KEPT) {
    Offence& offence = offences[n];
    offence.call = call;
    // backtrace() was primed at load time, so it neither loads nor allocates now.
    offence.frameCount = backtrace(offence.frames, AUDIO_PATH_WATCH_FRAMES);
  }
  recording = false;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// --- The watch's own entries (found by the tests through dlsym) -----------
extern "C" {

__attribute__((visibility("default"))) void audio_path_watch_enter() {
  ++audioDepth;
}
__attribute__((visibility("default"))) void audio_path_watch_leave() {
  if (audioDepth > 0) --audioDepth;
}
__attribute__((visibility("default"))) int audio_path_watch_count() {
  return __atomic_load_n(&offenceCount, __ATOMIC_RELAXED);
}
__attribute__((visibility("default"))) const char* audio_path_watch_call(int index, void* const** frames,
                                                                         int* frameCount) {
  if (index < 0 || index >= AUDIO_PATH_WATCH_KEPT || index >= audio_path_watch_count()) return nullptr;
  *frames = offences[index].frames;
  *frameCount = offences[index].frameCount;
  return offences[index].call;
}
__attribute__((visibility("default"))) void audio_path_watch_reset() {
  __atomic_store_n(&offenceCount, 0, __ATOMIC_RELAXED);
}

// --- Memory ---------------------------------------------------------------
void* malloc(size_t size) {
  note("malloc");
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note("calloc");
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  note("realloc");
  return __libc_realloc(block, size);
}
void free(void* block) {
  if (block) note("free");
  __libc_free(block);
}
void* memalign(size_t alignment, size_t size) {
  note("memalign");
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  note("aligned_alloc");
  return __libc_memalign(alignment, size);
}
void* valloc(size_t size) {
  note("valloc");
  return __libc_valloc(size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  note("posix_memalign");
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = __libc_memalign(alignment, size);
  if (!block) return ENOMEM;
  *result = block;
  return 0;
}

}  // extern "C"

// --- Everything else: the next definition, found once at load time --------
// (name, return type, parameters, arguments)
#define AUDIO_PATH_WATCHED(X)                                                                \
  X(mmap, void*, (void* a, size_t l, int p, int f, int d, long o), (a, l, p, f, d, o))       \
  X(munmap, int, (void* a, size_t l), (a, l))                                                \
  X(pthread_mutex_lock, int, (void* m), (m))                                                 \
  X(pthread_mutex_timedlock, int, (void* m, const void* t), (m, t))                          \
  X(pthread_rwlock_rdlock, int, (void* l), (l))                                              \
  X(pthread_rwlock_wrlock, int, (void* l), (l))                                              \
  X(pthread_spin_lock, int, (void* l), (l))                                                  \
  X(pthread_cond_wait, int, (void* c, void* m), (c, m))                                      \
  X(pthread_cond_timedwait, int, (void* c, void* m, const void* t), (c, m, t))               \
  X(pthread_cond_signal, int, (void* c), (c))                                                \
  X(pthread_cond_broadcast, int, (void* c), (c))                                             \
  X(pthread_create, int, (void* t, const void* a, void* (*f)(void*), void* g), (t, a, f, g)) \
  X(pthread_join, int, (unsigned long t, void** r), (t, r))                                  \
  X(sem_wait, int, (void* s), (s))                                                           \
  X(sem_timedwait, int, (void* s, const void* t), (s, t))                                    \
  X(sem_post, int, (void* s), (s))                                                           \
  X(nanosleep, int, (const void* r, void* m), (r, m))                                        \
  X(clock_nanosleep, int, (int c, int f, const void* r, void* m), (c, f, r, m))              \
  X(usleep, int, (unsigned u), (u))                                                          \
  X(sleep, unsigned, (unsigned s), (s))                                                      \
  X(sched_yield, int, (), ())                                                                \
  X(poll, int, (void* f, unsigned long n, int t), (f, n, t))                                 \
  X(select, int, (int n, void* r, void* w, void* e, void* t), (n, r, w, e, t))               \
  X(epoll_wait, int, (int e, void* v, int m, int t), (e, v, m, t))                           \
  X(close, int, (int d), (d))                                                                \
  X(read, long, (int d, void* b, size_t n), (d, b, n))                                       \
  X(write, long, (int d, const void* b, size_t n), (d, b, n))                                \
  X(pread, long, (int d, void* b, size_t n, long o), (d, b, n, o))                           \
  X(pwrite, long, (int d, const void* b, size_t n, long o), (d, b, n, o))                    \
  X(pread64, long, (int d, void* b, size_t n, long long o), (d, b, n, o))                    \
  X(pwrite64, long, (int d, const void* b, size_t n, long long o), (d, b, n, o))             \
  X(readv, long, (int d, const void* v, int n), (d, v, n))                                   \
  X(writev, long, (int d, const void* v, int n), (d, v, n))                                  \
  X(fsync, int, (int d), (d))                                                                \
  X(unlink, int, (const char* p), (p))                                                       \
  X(access, int, (const char* p, int m), (p, m))                                             \
  X(stat, int, (const char* p, void* s), (p, s))                                             \
  X(fstat, int, (int d, void* s), (d, s))                                                    \
  X(fopen, void*, (const char* p, const char* m), (p, m))                                    \
  X(fopen64, void*, (const char* p, const char* m), (p, m))                                  \
  X(fclose, int, (void* f), (f))                                                             \
  X(fread, size_t, (void* b, size_t s, size_t n, void* f), (b, s, n, f))                     \
  X(fwrite, size_t, (const void* b, size_t s, size_t n, void* f), (b, s, n, f))              \
  X(fputs, int, (const char* s, void* f), (s, f))                                            \
  X(fputc, int, (int c, void* f), (c, f))                                                    \
  X(puts, int, (const char* s), (s))                                                         \
  X(putchar, int, (int c), (c))                                                              \
  X(fflush, int, (void* f), (f))                                                             \
  X(vfprintf, int, (void* f, const char* t, va_list a), (f, t, a))                           \
  X(vprintf, int, (const char* t, va_list a), (t, a))                                        \
  X(socket, int, (int d, int t, int p), (d, t, p))                                           \
  X(connect, int, (int s, const void* a, unsigned l), (s, a, l))                             \
  X(send, long, (int s, const void* b, size_t n, int f), (s, b, n, f))                       \
  X(recv, long, (int s, void* b, size_t n, int f), (s, b, n, f))                             \
  X(dlopen, void*, (const char* p, int f), (p, f))                                           \
  X(dlclose, int, (void* h), (h))

namespace {
#define AUDIO_PATH_POINTER(name, result, params, args) result(*next_##name) params = nullptr;
AUDIO_PATH_WATCHED(AUDIO_PATH_POINTER)
// The variadic ones, carried on by their fixed-argument forms.
int (*next_open)(const char*, int, ...) = nullptr;
int (*next_open64)(const char*, int, ...) = nullptr;
int (*next_openat)(int, const char*, int, ...) = nullptr;
int (*next_ioctl)(int, unsigned long, ...) = nullptr;
long (*next_syscall)(long, ...) = nullptr;
}  // namespace

extern "C" {

#define AUDIO_PATH_DEFINITION(name, result, params, args) \
  result name params {                                    \
    note(#name);                                          \
    if (!next_##name) {                                   \
      *__errno_location() = ENOSYS;                       \
      return static_cast<result>(0);                      \
    }                                                     \
    return next_##name args;                              \
  }
AUDIO_PATH_WATCHED(AUDIO_PATH_DEFINITION)

int open(const char* path, int flags, ...) {
  note("open");
  va_list rest;
  va_start(rest, flags);
  const int mode = va_arg(rest, int);
  va_end(rest);
  return next_open ? next_open(path, flags, mode) : (*__errno_location() = ENOSYS, -1);
}
int open64(const char* path, int flags, ...) {
  note("open64");
  va_list rest;
  va_start(rest, flags);
  const int mode = va_arg(rest, int);
  va_end(rest);
  return next_open64 ? next_open64(path, flags, mode) : (*__errno_location() = ENOSYS, -1);
}
int openat(int folder, const char* path, int flags, ...) {
  note("openat");
  va_list rest;
  va_start(rest, flags);
  const int mode = va_arg(rest, int);
  va_end(rest);
  return next_openat ? next_openat(folder, path, flags, mode) : (*__errno_location() = ENOSYS, -1);
}
int ioctl(int descriptor, unsigned long request, ...) {
  note("ioctl");
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  return next_ioctl ? next_ioctl(descriptor, request, argument) : (*__errno_location() = ENOSYS, -1);
}
long syscall(long number, ...) {
  note("syscall");
  va_list rest;
  va_start(rest, number);
  long a[6];
  for (long& argument : a) argument = va_arg(rest, long);
  va_end(rest);
  return next_syscall ? next_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]) : (*__errno_location() = ENOSYS, -1);
}
int printf(const char* format, ...) {
  note("printf");
  va_list rest;
  va_start(rest, format);
  const int result = next_vprintf ? next_vprintf(format, rest) : -1;
  va_end(rest);
  return result;
}
int fprintf(void* file, const char* format, ...) {
  note("fprintf");
  va_list rest;
  va_start(rest, format);
  const int result = next_vfprintf ? next_vfprintf(file, format, rest) : -1;
  va_end(rest);
  return result;
}

}  // extern "C"

namespace {

// Finds every next definition and primes backtrace() before any scope opens.
__attribute__((constructor)) void findNextDefinitions() {
#define AUDIO_PATH_FIND(name, result, params, args) next_##name = next<decltype(next_##name)>(#name);
  AUDIO_PATH_WATCHED(AUDIO_PATH_FIND)
  next_open = next<decltype(next_open)>("open");
  next_open64 = next<decltype(next_open64)>("open64");
  next_openat = next<decltype(next_openat)>("openat");
  next_ioctl = next<decltype(next_ioctl)>("ioctl");
  next_syscall = next<decltype(next_syscall)>("syscall");
  void* frames[2];
  backtrace(frames, 2);
  __atomic_store_n(&ready, true, __ATOMIC_RELAXED);
}

}  // namespace
