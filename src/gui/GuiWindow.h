// The editor's child window inside the host's window: the toolkit's whole
// contract with a window system, declared once. Each window system's part
// (x11/GuiWindow.cpp, win32/GuiWindow.cpp) defines what the window holds
// (GuiWindow::Native) and these operations; the editor and the controls
// know nothing else of it.
//
// Windows: a window of class "GVGui" whose window procedure turns paint and
// mouse messages into calls on the editor; messages arrive by themselves on
// the thread that opened it.
// X11: each open editor has a display connection of its own, and
// everything happens on the thread that opened it, inside the host's calls:
// open, idle (which handles every pending event without blocking, then
// draws) and close. No thread of its own; Xlib's thread support is not
// asked for.
#pragma once

#include <memory>

#include "GuiPlatform.h"

class GuiEditor;
struct GuiEditorPolicy;

class GuiWindow {
 public:
  GuiWindow(GuiEditor& owner, const GuiEditorPolicy& policy);
  ~GuiWindow();
  GuiWindow(const GuiWindow&) = delete;
  GuiWindow& operator=(const GuiWindow&) = delete;

  // An editor of this library was made or is going. Windows, where the
  // policy keeps the window class for the library: registered with the
  // first editor and released with the last. Nothing on X11.
  static void editorCreated(const GuiEditorPolicy& policy);
  static void editorDestroyed(const GuiEditorPolicy& policy);

  // Creates the window at (0, 0) of the parent in the editor's size and
  // shows it, on the calling thread, which is then the one that draws into
  // it. Windows answers true even when creation failed. X11 answers false
  // (and leaves nothing behind) when there is no display, the parent is 0
  // or not a window, or no TrueColor visual is to be had.
  bool open(void* parent, int width, int height);
  // Destroys the window (X11: flushes and closes the connection; Windows,
  // where the policy registers the class per open: releases the class).
  void close();
  // The window while open and alive, else null; safe to read from any
  // thread.
  GuiNativeWindow handle() const;
  // X11: the file descriptor of the open window's display connection, for
  // hosts that wake the editor when events arrive (-1 while closed).
  // Windows: -1 (messages arrive by themselves).
  int eventFd() const;

  // Drawing through a repaint of what the window system reported exposed
  // (or what was invalidated), clipped to it; or through a context taken
  // for the moment.
  GuiDrawContext beginPaint();
  void endPaint(GuiDrawContext dc);
  GuiDrawContext beginDraw();
  void endDraw(GuiDrawContext dc);

  // While captured, the pointer is followed outside the window too.
  void setCapture();
  void releaseCapture();
  // Has the area repainted from the window's own thread (Windows: a later
  // paint message; X11: the end of the current or next idle).
  void invalidate(int left, int top, int right, int bottom);
  // Controls in the area changed, from any thread. Windows: on the
  // window's own thread the dirty controls are drawn at once, from another
  // thread the area is invalidated, so only the window's thread ever
  // draws. X11: nothing here; the next idle draws them.
  void showChanges(int left, int top, int right, int bottom);
  // The host's idle call. X11: handles every pending event, repaints what
  // was exposed, draws the dirty controls, and makes sure the server has
  // drawn it all before returning. Windows: nothing.
  void idle();

  // What the window system's part holds.
  struct Native;

 private:
  std::unique_ptr<Native> native;
};
