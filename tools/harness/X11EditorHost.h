// The host's side of a plug-in editor on X11, for tests and tools: a parent
// window of the editor's size on the display ($DISPLAY), the editor opened
// inside it through effEditOpen with the parent's Window id, the host's idle
// calls, real pointer input sent through the XTest extension, and the
// pixels the editor's window shows, read back with XGetImage.
//
// Every input call waits until the X server has delivered its events to the
// editor's own connection, then calls effEditIdle once, so it returns with
// the input handled and drawn, as a window message sent on Windows does.
#pragma once

#include <cstdint>
#include <vector>

#include "VstInterface.h"

struct _XDisplay;

class X11EditorHost {
 public:
  // What the editor's window shows, 0x00RRGGBB per pixel, top row first.
  struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    // The pixel at (x, y); 0 (black) outside the picture.
    uint32_t at(int x, int y) const;
    bool operator==(const Pixels& other) const = default;
  };

  // Connects to the display for the effect's editor; connected() tells
  // whether that worked. Each host takes a place of its own on the screen,
  // so several editors can be open at once without covering each other.
  explicit X11EditorHost(AEffect* effect);
  // Closes the editor if this host opened it and it is still open, then
  // destroys the parent window.
  ~X11EditorHost();
  X11EditorHost(const X11EditorHost&) = delete;
  X11EditorHost& operator=(const X11EditorHost&) = delete;

  bool connected() const { return display != nullptr; }
  _XDisplay* connection() const { return display; }

  // effEditGetRect for the size, a parent window of that size (made once,
  // kept across closes), effEditOpen with its id, then one idle. Answers
  // what effEditOpen answered.
  bool openEditor();
  // effEditClose.
  void closeEditor();
  // The effect is gone (closed by the host with its editor): nothing more
  // is sent to it.
  void forgetEffect() { effect = nullptr; }
  // Destroys the parent window (and so the editor's window inside it) the
  // way a host may before it calls effEditClose.
  void destroyParent();
  // Waits until the server has delivered what it owes the editor, then
  // calls effEditIdle.
  void idle();

  int width() const { return editorWidth; }
  int height() const { return editorHeight; }
  unsigned long parentWindow() const { return parent; }
  // The editor's window: the parent's child, or 0.
  unsigned long editorWindow() const;
  Pixels pixels() const;

  // Real input at positions in the editor window's coordinates (any
  // position, also outside it). Each ends with idle().
  void move(int x, int y);
  void press(int x, int y);  // moves there first if needed
  void release(int x, int y);
  // One notch per step: positive forward (button 4), negative back (5).
  void wheel(int x, int y, int notches);
  // Press at (x, fromY), one move to (x, toY), release there.
  void drag(int x, int fromY, int toY);

  // Button presses the parent window received itself (not taken by the
  // editor's window) since the last call.
  int takeParentButtonPresses();

 private:
  void moveTo(int x, int y);
  void settle();
  VstIntPtr dispatch(VstInt32 opcode, void* ptr = nullptr);

  AEffect* effect;
  bool editorOpen = false;
  _XDisplay* display = nullptr;
  unsigned long parent = 0;
  int slot = -1;
  int screenX = 0;
  int screenY = 0;
  int editorWidth = 0;
  int editorHeight = 0;
  bool pointerKnown = false;
  int pointerX = 0;
  int pointerY = 0;
};
