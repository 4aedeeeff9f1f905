// The editor's child window on Windows: a window of class "GVGui" inside the
// host's window, whose window procedure turns paint and mouse messages into
// calls on the editor. Also the class registration rules of both
// generations (see GuiConfig.h) and the device contexts the editor paints
// through.
#pragma once

#include "GuiPlatform.h"

class GuiEditor;

class GuiWindow {
 public:
  explicit GuiWindow(GuiEditor& owner);
  GuiWindow(const GuiWindow&) = delete;
  GuiWindow& operator=(const GuiWindow&) = delete;

  // An editor of this library was made or is going (second generation: the
  // class is registered with the first and released with the last).
  static void editorCreated();
  static void editorDestroyed();

  // Creates and shows the child window on the calling thread, which is then
  // the one that draws into it. Answers true even when creation failed.
  bool open(void* parent, int width, int height);
  // Destroys the window (the first generation also releases the class).
  void close();
  // The window while open, else null; safe to read from any thread.
  GuiNativeWindow handle() const;

  // Drawing through a paint message's context (the update region clips it)
  // or through a context taken for the moment.
  GuiDrawContext beginPaint();
  void endPaint(GuiDrawContext dc);
  GuiDrawContext beginDraw();
  void endDraw(GuiDrawContext dc);

  // The pointer's messages go to this window until released.
  void setCapture();
  void releaseCapture();
  // Has the area repainted by a later paint message (nothing erased).
  void invalidate(int left, int top, int right, int bottom);
  // Controls in the area changed, from any thread: on the window's own
  // thread the dirty controls are drawn at once; from another thread the
  // area is invalidated, so only the window's thread ever draws.
  void showChanges(int left, int top, int right, int bottom);
  // The host's idle call: Windows delivers messages by itself.
  void idle() {}

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  GuiEditor& editor;
  HWND window = nullptr;
  HINSTANCE instance;
  // The thread that opened the window; read from any thread.
  DWORD windowThread = 0;
  PAINTSTRUCT paint = {};
};
