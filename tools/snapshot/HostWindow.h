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
  // Moves the frame's top-left corner to (x, y) on the screen.
  void moveTo(int x, int y);
  // Dispatches every queued message of this thread (paints included).
  static void pumpMessages();

 private:
  HWND window = nullptr;
};
