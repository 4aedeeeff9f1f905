// A test's own look at windows of other clients on the display ($DISPLAY):
// finding a window by its size, where it lies on the screen, its pixels
// read back with XGetImage, and real pointer input at positions inside it
// sent through XTest. Used on the windows of the UIs under test, whoever
// made their parents (the test itself, or a host such as jalv). X protocol
// errors (a window gone meanwhile) are ignored in the whole test program.
#pragma once

#include <vector>

#include "X11EditorHost.h"

struct _XDisplay;

class X11WindowProbe {
 public:
  // Connects to the display; connected() tells whether it has XTest too.
  X11WindowProbe();
  ~X11WindowProbe();
  X11WindowProbe(const X11WindowProbe&) = delete;
  X11WindowProbe& operator=(const X11WindowProbe&) = delete;

  bool connected() const { return display != nullptr; }
  _XDisplay* connection() const { return display; }

  // Windows without children of exactly this size, shown on the screen,
  // anywhere in the tree below the root.
  std::vector<unsigned long> shownLeavesOfSize(int width, int height) const;
  // The window's ancestor that is a child of the root (itself when it is
  // one), or 0.
  unsigned long topLevelOf(unsigned long window) const;
  // Puts a top-level window at a place on the screen (no window manager
  // takes part), and waits until the server has done it.
  void moveTopLevel(unsigned long window, int x, int y);
  // The window's children, bottom to top.
  std::vector<unsigned long> childrenOf(unsigned long window) const;

  // What the window shows (empty when it does not exist).
  X11EditorHost::Pixels pixels(unsigned long window) const;

  // Two round trips: every event the server made for requests so far has
  // gone out to every client.
  void settle() const;
  // Pointer input at a position in the window's coordinates (also outside
  // it), each ending with settle().
  void move(unsigned long window, int x, int y);
  void press(unsigned long window, int x, int y);
  void release(unsigned long window, int x, int y);
  void wheel(unsigned long window, int x, int y, int notches);

 private:
  void moveTo(unsigned long window, int x, int y);

  _XDisplay* display = nullptr;
};
