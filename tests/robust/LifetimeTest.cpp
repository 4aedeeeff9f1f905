// A long host session opens and closes plug-ins over and over, loads and
// unloads their libraries, and may drop one handle of a library while an
// instance from another handle still runs. None of it may cost memory or
// break the running instance. The libraries are opened with plain dlopen
// only (the harness keeps what it loads mapped), so unloading is real.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

#include "MidiEventList.h"
#include "RobustPlugins.h"

#if defined(__SANITIZE_ADDRESS__)
#define ROBUST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROBUST_ASAN 1
#endif
#endif

#ifdef ROBUST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace robust {
namespace {

constexpr int kBlock = 256;

// Bytes the heap has handed out and not had back.
size_t heapInUse() {
#ifdef ROBUST_ASAN
  // AddressSanitizer has its own allocator; glibc's counters stand still.
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A host that answers what the plug-ins need and keeps nothing.
VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

using EntryPoint = AEffect* (*)(audioMasterCallback);

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// The buffers and events of one session, made before anything is counted.
struct Session {
  std::vector<float> left = std::vector<float>(kBlock);
  std::vector<float> right = std::vector<float>(kBlock);
  float* outputs[2] = {left.data(), right.data()};
  MidiEventList notes;

  explicit Session(const PluginUnderTest& plugin) { notes.build(everyVoice(plugin, 17)); }

  void start(AEffect* e) {
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(e, effSetBlockSize, 0, kBlock);
    dispatch(e, effMainsChanged, 0, 1);
  }

  // Notes and a few blocks; true when every sample was finite and some sounded.
  bool play(AEffect* e, int blocks) {
    dispatch(e, effProcessEvents, 0, 0, notes.events());
    bool finite = true;
    bool sound = false;
    for (int b = 0; b < blocks; ++b) {
      e->processReplacing(e, nullptr, outputs, kBlock);
      for (int i = 0; i < kBlock; ++i) {
        finite = finite && std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]);
        sound = sound || left[static_cast<size_t>(i)] != 0.0f || right[static_cast<size_t>(i)] != 0.0f;
      }
    }
    return finite && sound;
  }

  // One instance from creation to effClose; false if any step failed.
  bool cycle(EntryPoint entry, bool process) {
    AEffect* e = entry(quietHost);
    if (!e || e->magic != kEffectMagic) return false;
    start(e);
    bool ok = true;
    if (process) ok = play(e, 4);
    dispatch(e, effMainsChanged, 0, 0);
    return dispatch(e, effClose) == 1 && ok;
  }
};

class LifetimeTest : public testing::TestWithParam<PluginUnderTest> {};

TEST_P(LifetimeTest, AThousandInstancesOpenedAndClosedLeaveTheHeapAsItWas) {
  const PluginUnderTest& plugin = GetParam();
  void* library = dlopen(plugin.path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);
  Session session(plugin);

  for (bool process : {false, true}) {
    SCOPED_TRACE(process ? "with processing" : "without processing");
    // Warm-up: whatever the runtime sets up once is in place before counting,
    // and the allocator's per-thread caches, which keep some of the editor's
    // many small controls for reuse, have filled (that takes over a hundred
    // instances).
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(session.cycle(entry, process));
    const size_t before = heapInUse();
    int failed = 0;
    for (int i = 0; i < 1000; ++i) failed += session.cycle(entry, process) ? 0 : 1;
    const size_t after = heapInUse();
    EXPECT_EQ(failed, 0);
    // One instance holds far more than a kilobyte; so does one lost byte per cycle.
    EXPECT_LT(after > before ? after - before : 0, 1024u) << "heap grew from " << before << " to " << after;
  }
  dlclose(library);
}

TEST_P(LifetimeTest, AnInstanceKeepsWorkingWhenAnotherHandleOfItsLibraryIsClosed) {
  const PluginUnderTest& plugin = GetParam();
  void* first = dlopen(plugin.path, RTLD_NOW | RTLD_LOCAL);
  void* second = dlopen(plugin.path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(first, nullptr) << dlerror();
  ASSERT_NE(second, nullptr) << dlerror();
  EXPECT_EQ(first, second) << "the loader counts references to one library";
  auto entry = reinterpret_cast<EntryPoint>(dlsym(second, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);

  Session running(plugin);
  AEffect* e = entry(quietHost);
  ASSERT_NE(e, nullptr);
  running.start(e);
  ASSERT_TRUE(running.play(e, 2));

  ASSERT_EQ(dlclose(first), 0);
  void* stillThere = dlopen(plugin.path, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(stillThere, nullptr) << "the second handle keeps the library loaded";
  dlclose(stillThere);

  // The running instance still answers, plays, and loads its own chunk; a
  // new instance from the remaining handle works beside it.
  EXPECT_EQ(dispatch(e, effGetVstVersion), 2400);
  EXPECT_TRUE(running.play(e, 4));
  void* chunk = nullptr;
  const VstIntPtr size = dispatch(e, effGetChunk, 0, 0, &chunk);
  ASSERT_EQ(size, plugin.bankBytes);
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(chunk),
                                  static_cast<const unsigned char*>(chunk) + size);
  EXPECT_EQ(dispatch(e, effSetChunk, 0, size, copy.data()), size);

  Session beside(plugin);
  EXPECT_TRUE(beside.cycle(entry, true));
  EXPECT_TRUE(running.play(e, 2));
  EXPECT_EQ(dispatch(e, effClose), 1);
  dlclose(second);
}

TEST_P(LifetimeTest, LoadingAndUnloadingTheLibraryLeavesTheHeapAsItWas) {
  const PluginUnderTest& plugin = GetParam();
  // Only this executable's own handles hold the library (nothing here loads
  // it for good), so the last dlclose really unloads it.
  ASSERT_EQ(dlopen(plugin.path, RTLD_NOW | RTLD_NOLOAD), nullptr);
  Session session(plugin);
  // A host scanning its plug-ins: load, make an instance, play, unload.
  auto scan = [&] {
    void* library = dlopen(plugin.path, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
    const bool played = entry && session.cycle(entry, true);
    dlclose(library);
    void* left = dlopen(plugin.path, RTLD_NOW | RTLD_NOLOAD);
    if (left) dlclose(left);
    return played && !left;
  };
  // Each round of scans runs on a thread of its own. A thread keeps blocks
  // it frees in malloc's per-thread cache, which mallinfo2 counts as in use,
  // until the cache is full (on i686 the loader's freed blocks alone look
  // like 65 bytes per load for the first dozens of loads); the cache goes
  // back to the heap when the thread ends, so after the join only what the
  // scans really kept is counted.
  auto round = [&](int scans) {
    int failed = 0;
    std::thread([&] {
      for (int i = 0; i < scans; ++i) failed += scan() ? 0 : 1;
    }).join();
    return failed;
  };
  // Warm-up: the loader's one-time set-up, and the thread's arena and stack,
  // which the next thread reuses.
  ASSERT_EQ(round(3), 0);
  const size_t before = heapInUse();
  const int failed = round(50);
  const size_t after = heapInUse();
  EXPECT_EQ(failed, 0);
  EXPECT_LT(after > before ? after - before : 0, 1024u) << "heap grew from " << before << " to " << after;
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, LifetimeTest, testing::ValuesIn(allPlugins()), pluginName);

}  // namespace
}  // namespace robust
