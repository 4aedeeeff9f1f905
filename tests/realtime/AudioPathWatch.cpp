/*
 * Looks up the preloaded watch library's entries by name at construction, then forwards reset,
 * count and the offence list to them, doing nothing when they are absent. The offence lines come
 * from asking the library for each kept call by index until it returns null, then naming each
 * stack frame through the dynamic symbol table.
 */
#include "AudioPathWatch.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

AudioPathWatch::AudioPathWatch() {
  enter = reinterpret_cast<Action>(dlsym(RTLD_DEFAULT, "audio_path_watch_enter"));
  leave = reinterpret_cast<Action>(dlsym(RTLD_DEFAULT, "audio_path_watch_leave"));
  clear = reinterpret_cast<Action>(dlsym(RTLD_DEFAULT, "audio_path_watch_reset"));
  count = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "audio_path_watch_count"));
  call = reinterpret_cast<decltype(call)>(dlsym(RTLD_DEFAULT, "audio_path_watch_call"));
  // If any of the other entries is missing, enter is cleared too, so available() turns false and
  // no Scope ever enters: a partial library counts as none.
  if (!leave || !clear || !count || !call) enter = nullptr;
}

std::string AudioPathWatch::howToRun() {
  return "the audio-path watch is not loaded: run the test through ctest, or with "
         "LD_PRELOAD=<build>/tests/realtime/libaudio_path_watch.so";
}

void AudioPathWatch::reset() const {
  if (clear) clear();
}

int AudioPathWatch::offenceCount() const {
  return count ? count() : 0;
}

namespace {

// "function (library)" for a return address where the dynamic symbols name
// it, else "library+offset" (for addr2line).
std::string describe(void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return "?";
  const std::string library = std::filesystem::path(info.dli_fname).filename().string();
  if (!info.dli_sname) {
    char offset[32];
    // The offset from the library's load base, which addr2line can resolve against that file, e.g.
    // an address 0x1a40 past dli_fbase in Trommex.so prints as Trommex.so+0x1a40.
    std::snprintf(offset, sizeof(offset), "+0x%zx",
                  static_cast<size_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)));
    return library + offset;
  }
  int status = 0;
  char* readable = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
  // When demangling fails the raw symbol is kept; std::free on a null result does nothing.
  std::string name = status == 0 && readable ? readable : info.dli_sname;
  std::free(readable);
  return name + " (" + library + ")";
}

}  // namespace

std::vector<std::string> AudioPathWatch::offences() const {
  std::vector<std::string> lines;
  if (!call) return lines;
  for (int k = 0;; ++k) {
    void* const* frames = nullptr;
    int frameCount = 0;
    const char* name = call(k, &frames, &frameCount);
    if (!name) break;
    std::string line = name;
    // Frame 0 is the watch itself.
    for (int f = 1; f < frameCount; ++f) line += " <- " + describe(frames[f]);
    lines.push_back(line);
  }
  return lines;
}
