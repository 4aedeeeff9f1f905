// Real time: no plug-in's audio path allocates, frees, locks, waits, sleeps
// or does I/O while notes and parameter changes arrive. Each format's host
// (AudioPathDriver) runs blocks of every length the tools and hosts use
// inside the scope of the preloaded audio-path watch; the watch names every
// such call with its stack. The watch itself is tested first: each kind of
// call is caught inside a scope and none outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioPathWatch.h"
#include "Lv2AudioPathDriver.h"
#include "Vst2AudioPathDriver.h"
#if REALTIME_VST3
#include "Vst3AudioPathDriver.h"
#endif
#if REALTIME_CLAP
#include "ClapAudioPathDriver.h"
#endif

namespace {

// The first few offences, one a line.
std::string join(const std::vector<std::string>& lines) {
  constexpr size_t kShown = 6;
  std::string text;
  for (size_t k = 0; k < lines.size() && k < kShown; ++k) text += "  " + lines[k] + "\n";
  if (lines.size() > kShown) text += "  ...\n";
  return text;
}

// --- The watch ------------------------------------------------------------

struct Offence {
  const char* name;
  const char* call;  // what the watch names
  std::function<void()> commit;
};

void* (*volatile allocate)(size_t) = std::malloc;
void (*volatile release)(void*) = std::free;
void* (*volatile makeObject)(size_t) = &::operator new;
std::vector<float>* volatile vectorSink = nullptr;

const std::vector<Offence>& offences() {
  static const std::vector<Offence> table = {
      {"malloc", "malloc", [] { release(allocate(16)); }},
      {"operator_new", "malloc", [] { ::operator delete(makeObject(16)); }},
      {"vector_growth", "malloc",
       [] {
         std::vector<float> grown;
         grown.push_back(1.0f);
         vectorSink = &grown;
       }},
      {"mutex", "pthread_mutex_lock",
       [] {
         static std::mutex mutex;
         std::lock_guard<std::mutex> lock(mutex);
       }},
      {"sleep", "nanosleep", [] { std::this_thread::sleep_for(std::chrono::microseconds(1)); }},
      {"write", "write",
       [] {
         static const int null = ::open("/dev/null", O_WRONLY);
         if (::write(null, "x", 1) != 1) std::abort();
       }},
      {"open", "open", [] { ::close(::open("/dev/null", O_RDONLY)); }},
      {"fopen", "fopen", [] { std::fclose(std::fopen("/dev/null", "r")); }},
  };
  return table;
}

void PrintTo(const Offence& offence, std::ostream* out) {
  *out << offence.name;
}

class AudioPathWatchTest : public ::testing::TestWithParam<Offence> {};

TEST_P(AudioPathWatchTest, CatchesTheCallInsideTheAudioPathOnly) {
  const AudioPathWatch watch;
  ASSERT_TRUE(watch.available()) << AudioPathWatch::howToRun();
  const Offence& offence = GetParam();
  offence.commit();  // once outside: first-use set-up is not what is tested
  watch.reset();
  offence.commit();
  EXPECT_EQ(watch.offenceCount(), 0) << join(watch.offences());
  {
    AudioPathWatch::Scope scope(watch);
    offence.commit();
  }
  const std::vector<std::string> found = watch.offences();
  ASSERT_FALSE(found.empty()) << offence.name << " inside the audio path went unseen";
  EXPECT_EQ(found.front().substr(0, found.front().find(' ')), offence.call) << join(found);
  // The stack names this test's own code.
  EXPECT_NE(join(found).find("realtime_tests"), std::string::npos) << join(found);
}

INSTANTIATE_TEST_SUITE_P(Calls, AudioPathWatchTest, ::testing::ValuesIn(offences()),
                         [](const ::testing::TestParamInfo<Offence>& info) { return std::string(info.param.name); });

TEST(AudioPathWatchScope, AnotherThreadIsOutsideTheScope) {
  const AudioPathWatch watch;
  ASSERT_TRUE(watch.available()) << AudioPathWatch::howToRun();
  std::atomic<int> step{0};
  std::thread other([&] {
    while (step.load() != 1) {
    }
    release(allocate(64));
    step.store(2);
  });
  watch.reset();
  {
    // This thread is in the audio path while the other allocates.
    AudioPathWatch::Scope scope(watch);
    step.store(1);
    while (step.load() != 2) {
    }
  }
  other.join();
  EXPECT_EQ(watch.offenceCount(), 0) << join(watch.offences());
}

// --- The plug-ins ---------------------------------------------------------

struct Format {
  const char* name;
  std::function<std::unique_ptr<AudioPathDriver>()> driver;
};

struct Plugin {
  const char* name;
  Format format;
  std::string path;
  // The notes its voices answer to.
  int firstNote;
  int noteCount;
};

const Format kVst2{"Vst2", [] { return std::make_unique<Vst2AudioPathDriver>(); }};
const Format kLv2{"Lv2", [] { return std::make_unique<Lv2AudioPathDriver>(); }};
#if REALTIME_VST3
const Format kVst3{"Vst3", [] { return std::make_unique<Vst3AudioPathDriver>(); }};
#endif
#if REALTIME_CLAP
const Format kClap{"Clap", [] { return std::make_unique<ClapAudioPathDriver>(); }};
#endif

// Every format and plug-in (VST3 and CLAP where their hosts are built). A
// new format joins with its AudioPathDriver (process() hands the prepared
// changes and notes over the way a host's audio thread does and runs the
// plug-in, allocating nothing itself), a Format line above, its three
// builds here, and their paths and the driver's source in CMakeLists.txt.
std::vector<Plugin> plugins() {
  // clang-format off
  return {
      {"Trommex", kVst2, TROMMEX_VST, 0, 128},
      {"TrommexFixed", kVst2, TROMMEX_FIXED_VST, 0, 128},
      {"Brakkum2", kVst2, BRAKKUM2_VST, 0, 128},
      {"Trommex", kLv2, TROMMEX_LV2, 0, 128},
      {"TrommexFixed", kLv2, TROMMEX_FIXED_LV2, 0, 128},
      {"Brakkum2", kLv2, BRAKKUM2_LV2, 0, 128},
#if REALTIME_VST3
      {"Trommex", kVst3, TROMMEX_VST3, 0, 128},
      {"TrommexFixed", kVst3, TROMMEX_FIXED_VST3, 0, 128},
      {"Brakkum2", kVst3, BRAKKUM2_VST3, 0, 128},
#endif
#if REALTIME_CLAP
      {"Trommex", kClap, TROMMEX_CLAP, 0, 128},
      {"TrommexFixed", kClap, TROMMEX_FIXED_CLAP, 0, 128},
      {"Brakkum2", kClap, BRAKKUM2_CLAP, 0, 128},
#endif
  };
  // clang-format on
}

void PrintTo(const Plugin& plugin, std::ostream* out) {
  *out << plugin.format.name << " " << plugin.path;
}

// A small fixed generator: the same blocks every run.
struct Sequence {
  uint32_t state = 12345;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

class AudioPathTest : public ::testing::TestWithParam<Plugin> {};

// Blocks of 1, 17, 64, 512 and 4096 frames at 48 kHz; every block brings
// parameter changes (each parameter in turn, values from 0 to 1 including
// both ends) and notes at odd frames (note-ons at every velocity, note-offs,
// a controller and a program change now and then), some blocks dozens.
TEST_P(AudioPathTest, NotesAndParameterChangesRunWithoutAllocationLocksSleepOrIo) {
  const AudioPathWatch watch;
  ASSERT_TRUE(watch.available()) << AudioPathWatch::howToRun();
  const Plugin& plugin = GetParam();
  constexpr int32_t kMaxBlock = 4096;
  std::unique_ptr<AudioPathDriver> driver = plugin.format.driver();
  std::string error;
  ASSERT_TRUE(driver->load(plugin.path, 48000.0, kMaxBlock, error)) << error;
  const int32_t parameters = driver->parameterCount();
  ASSERT_GT(parameters, 0);

  std::vector<float> left(kMaxBlock), right(kMaxBlock);
  std::vector<ParameterChange> changes;
  std::vector<MidiMessage> notes;
  Sequence random;
  int32_t nextParameter = 0;
  double peak = 0.0;
  int blocks = 0;
  watch.reset();
  for (const int32_t frames : {1, 17, 64, 512, 4096, 64, 17}) {
    for (int repeat = 0; repeat < (frames < 512 ? 24 : 4); ++repeat, ++blocks) {
      changes.clear();
      const int changeCount = 1 + static_cast<int>(random.next() % 6);
      for (int c = 0; c < changeCount; ++c) {
        const uint32_t pick = random.next() % 10;
        const float value = pick == 0 ? 0.0f : pick == 1 ? 1.0f : static_cast<float>(random.next() % 1001) / 1000.0f;
        changes.push_back({nextParameter, value});
        nextParameter = (nextParameter + 1) % parameters;
      }
      notes.clear();
      const int noteCount = blocks % 9 == 0 ? 48 : static_cast<int>(random.next() % 4);
      for (int n = 0; n < noteCount; ++n) {
        const auto frame = static_cast<int32_t>((random.next() % static_cast<uint32_t>(frames)) | 1) % frames;
        const auto key = static_cast<uint8_t>(plugin.firstNote + static_cast<int>(random.next() % plugin.noteCount));
        const uint32_t kind = random.next() % 16;
        if (kind < 10) {
          notes.push_back({frame, 0x90, key, static_cast<uint8_t>(1 + random.next() % 127)});
        } else if (kind < 14) {
          notes.push_back({frame, 0x80, key, 64});
        } else if (kind == 14) {
          notes.push_back({frame, 0xB0, static_cast<uint8_t>(random.next() % 128), 100});
        } else {
          notes.push_back({frame, 0xC0, static_cast<uint8_t>(random.next() % 4), 0});
        }
      }
      std::stable_sort(notes.begin(), notes.end(),
                       [](const MidiMessage& a, const MidiMessage& b) { return a.deltaFrames < b.deltaFrames; });
      driver->prepare(changes, notes);
      {
        AudioPathWatch::Scope scope(watch);
        driver->process(left.data(), right.data(), frames);
      }
      for (int32_t i = 0; i < frames; ++i)
        peak = std::max({peak, static_cast<double>(std::fabs(left[i])), static_cast<double>(std::fabs(right[i]))});
    }
  }
  EXPECT_EQ(watch.offenceCount(), 0) << plugin.format.name << " " << plugin.name << ": " << watch.offenceCount()
                                     << " calls in the audio path over " << blocks << " blocks; the first:\n"
                                     << join(watch.offences());
  // The notes reached the plug-in: the blocks were not silence.
  EXPECT_GT(peak, 1e-3) << "the plug-in stayed silent, so its audio path was not exercised";
}

INSTANTIATE_TEST_SUITE_P(Plugins, AudioPathTest, ::testing::ValuesIn(plugins()),
                         [](const ::testing::TestParamInfo<Plugin>& info) {
                           return std::string(info.param.format.name) + "_" + info.param.name;
                         });

}  // namespace
