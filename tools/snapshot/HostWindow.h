// A top-level window standing in for a host's editor frame: its client area
// has the editor's size, and the editor opens its child window inside it.
#pragma once

#include <windows.h>

class HostWindow {
 public:
  HostWindow(int clientWidth, int clientHeight, const char* title);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND handle() const { return window; }
  // Dispatches every queued message of this thread (paints included).
  static void pumpMessages();

 private:
  HWND window = nullptr;
};
