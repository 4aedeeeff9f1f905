// Notes which threads call into Xlib: this program defines Xlib's output and
// event functions itself (exported, so the plug-in libraries it loads bind
// to them), records the calling thread and passes each call on to libX11.
// The editors must use their display connections only on the thread that
// opened them; the watch counts every call made from any other.
#pragma once

#include <thread>

class XlibCallWatch {
 public:
  // From now on, calls from any thread but this one are counted.
  static void watchFrom(std::thread::id owner);
  // Calls from other threads since watchFrom.
  static int callsFromOtherThreads();
  // Calls seen at all (on any thread) since watchFrom.
  static int calls();
};
