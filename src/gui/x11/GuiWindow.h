// The editor's child window on X11. Each open editor has a display
// connection of its own: the window is created inside the host's window
// (whose X11 Window id the host passes to effEditOpen), and everything
// happens on the thread that opened it, inside the host's calls: open,
// idle (which handles every pending event without blocking, then draws) and
// close. No thread of its own; Xlib's thread support is not asked for.
#pragma once

#include <memory>

#include "GuiPlatform.h"

struct _XDisplay;
struct _XRegion;
union _XEvent;
class GuiEditor;

class GuiWindow {
 public:
  explicit GuiWindow(GuiEditor& owner);
  ~GuiWindow();
  GuiWindow(const GuiWindow&) = delete;
  GuiWindow& operator=(const GuiWindow&) = delete;

  // X11 has no window classes to register.
  static void editorCreated() {}
  static void editorDestroyed() {}

  // Connects to the display, creates the window at (0, 0) of the parent in
  // the editor's size and shows it. False (and nothing left behind) when
  // there is no display, the parent is 0 or not a window, or no TrueColor
  // visual is to be had.
  bool open(void* parent, int width, int height);
  // Destroys the window, flushes and closes the connection.
  void close();
  // The window while open and alive, else 0; safe to read from any thread.
  GuiNativeWindow handle() const;

  // A repaint of what the window system reported exposed (or invalidated),
  // clipped to it; or of everything when nothing is pending.
  GuiDrawContext beginPaint();
  void endPaint(GuiDrawContext dc);
  GuiDrawContext beginDraw();
  void endDraw(GuiDrawContext dc);

  // While captured, the pointer is followed outside the window too (X11
  // keeps delivering to the window that took the press until release).
  void setCapture();
  void releaseCapture();
  // The area is repainted at the end of the current or next idle.
  void invalidate(int left, int top, int right, int bottom);
  // Controls changed, from any thread: they are dirty, and the next idle
  // draws them. Nothing is drawn from here.
  void showChanges(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
  // Handles every pending event, repaints what was exposed, draws the dirty
  // controls, and makes sure the server has drawn it all before returning.
  void idle();

 private:
  void handleEvent(_XEvent& event);
  bool inside(int x, int y) const;
  void release();

  GuiEditor& editor;
  _XDisplay* display = nullptr;
  unsigned long window = 0;
  unsigned long colormap = 0;  // ours when the parent's visual could not be used
  std::unique_ptr<X11Surface> surface;
  _XRegion* exposed = nullptr;
  bool paintPending = false;
  bool captured = false;
  int width = 0;
  int height = 0;
};
