// The tests' side of the audio-path watch: whether the watch library is
// preloaded, scopes around each call into a plug-in's audio path, and the
// offences found there, named with the library and function that made them.
#pragma once

#include <string>
#include <vector>

class AudioPathWatch {
 public:
  // Finds the watch's entries; available() is false when the program runs
  // without it (then every scope is empty and nothing is found).
  AudioPathWatch();

  bool available() const { return enter != nullptr; }
  // How to run the program so that the watch is there.
  static std::string howToRun();

  // The calling thread is in the audio path while a Scope lives.
  class Scope {
   public:
    explicit Scope(const AudioPathWatch& watch) : owner(watch) {
      if (owner.enter) owner.enter();
    }
    ~Scope() {
      if (owner.leave) owner.leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const AudioPathWatch& owner;
  };

  void reset() const;
  int offenceCount() const;
  // The kept offences, one line each: the call, then the stack
  // ("malloc <- operator new (libstdc++) <- Engine::noteOn (Trommex.so) ...").
  std::vector<std::string> offences() const;

 private:
  using Action = void (*)();
  Action enter = nullptr;
  Action leave = nullptr;
  Action clear = nullptr;
  int (*count)() = nullptr;
  const char* (*call)(int, void* const**, int*) = nullptr;
};
