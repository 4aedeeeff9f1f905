// Which call into a plug-in this process is making. The harness marks the
// start and end of every call it makes (entry point, dispatcher,
// parameters, processing); with no watch installed that costs a pointer
// test. GuardedRun installs a watch in memory it shares with its parent
// process, which can then tell how long the current call has been running
// and name the call during which the child crashed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "VstInterface.h"

class PluginCallWatch {
 public:
  enum class Call : uint32_t { none, entryPoint, dispatcher, setParameter, getParameter, processReplacing };

  // Marks one call for the installed watch (if any) from construction to
  // destruction. text: the entry point's name, or the text an effCanDo asks
  // about; copied, so it may be gone afterwards.
  class Scope {
   public:
    Scope(Call call, VstInt32 opcode = 0, VstInt32 index = 0, VstIntPtr value = 0, const char* text = nullptr);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    PluginCallWatch* watch;
  };

  // Makes watch the one this process's calls are marked in (null: none).
  static void install(PluginCallWatch* watch);

  // Counts every call started so far; a count that stands still while
  // inCall() holds means one call is still running.
  uint32_t callsStarted() const { return started.load(std::memory_order_acquire); }
  bool inCall() const { return running.load(std::memory_order_acquire) > 0; }
  // The last call started, e.g. "effGetParamName for parameter 3"; empty
  // before the first.
  std::string lastCall() const;

  // How messages name a call: "VSTPluginMain", "effGetParamName for
  // parameter 3", "effCanDo \"bypass\"", "processReplacing".
  static std::string describe(Call call, VstInt32 opcode, VstInt32 index, VstIntPtr value, const std::string& text);

 private:
  void begin(Call kind, VstInt32 opcodeNumber, VstInt32 indexNumber, VstIntPtr valueNumber, const char* name);
  void end();

  std::atomic<uint32_t> started{0};
  std::atomic<uint32_t> running{0};
  Call call = Call::none;
  VstInt32 opcode = 0;
  VstInt32 index = 0;
  int64_t value = 0;
  char text[48] = {};
};
