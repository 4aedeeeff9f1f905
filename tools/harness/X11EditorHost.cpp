#include "X11EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <bit>
#include <mutex>

namespace {

// Places on the screen for parents open at the same time: a grid of cells
// big enough for either editor (408 x 380, 329 x 594), starting far enough
// from the screen's edges that the pointer can go 250 pixels left of and
// above an editor (it cannot leave the screen).
constexpr int kColumns = 4;
constexpr int kRows = 2;
constexpr int kLeft = 260;
constexpr int kTop = 300;
constexpr int kCellWidth = 430;
constexpr int kCellHeight = 620;

std::mutex slotsMutex;
bool slotTaken[kColumns * kRows] = {};

int takeSlot() {
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (int i = 0; i < kColumns * kRows; ++i)
    if (!slotTaken[i]) {
      slotTaken[i] = true;
      return i;
    }
  return 0;  // all taken: share the first
}

void giveSlot(int slot) {
  std::lock_guard<std::mutex> lock(slotsMutex);
  if (slot >= 0) slotTaken[slot] = false;
}

// An 8-bit component from a pixel value and its visual's channel mask.
uint32_t component(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const int bits = std::popcount(mask);
  return static_cast<uint32_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
}

}  // namespace

uint32_t X11EditorHost::Pixels::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

X11EditorHost::X11EditorHost(AEffect* effect) : effect(effect) {
  display = XOpenDisplay(nullptr);
  if (!display) return;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
    return;
  }
  slot = takeSlot();
  screenX = kLeft + kCellWidth * (slot % kColumns);
  screenY = kTop + kCellHeight * (slot / kColumns);
}

X11EditorHost::~X11EditorHost() {
  if (!display) return;
  if (editorOpen) closeEditor();
  if (parent) XDestroyWindow(display, parent);
  XCloseDisplay(display);
  giveSlot(slot);
}

VstIntPtr X11EditorHost::dispatch(VstInt32 opcode, void* ptr) {
  return effect ? effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f) : 0;
}

bool X11EditorHost::openEditor() {
  if (!display || !effect) return false;
  ERect* rect = nullptr;
  if (dispatch(effEditGetRect, &rect) == 0 || !rect) return false;
  editorWidth = rect->right - rect->left;
  editorHeight = rect->bottom - rect->top;
  if (editorWidth <= 0 || editorHeight <= 0) return false;
  if (!parent) {
    // Inside the screen where the editor fits there (a small screen moves
    // it up and left): the server keeps no pixels of a window's parts
    // beyond the screen, and they cannot be read back.
    const int screen = DefaultScreen(display);
    if (screenX + editorWidth > DisplayWidth(display, screen))
      screenX = std::max(0, DisplayWidth(display, screen) - editorWidth);
    if (screenY + editorHeight > DisplayHeight(display, screen))
      screenY = std::max(0, DisplayHeight(display, screen) - editorHeight);
    // A top-level window left to no window manager, so it sits exactly
    // where it is put.
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    attributes.event_mask = ButtonPressMask;
    parent = XCreateWindow(display, DefaultRootWindow(display), screenX, screenY, static_cast<unsigned>(editorWidth),
                           static_cast<unsigned>(editorHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, parent);
    XSync(display, False);
  }
  const bool opened = dispatch(effEditOpen, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))) != 0;
  editorOpen = opened;
  idle();
  return opened;
}

void X11EditorHost::closeEditor() {
  dispatch(effEditClose);
  editorOpen = false;
  if (display) XSync(display, False);
}

void X11EditorHost::destroyParent() {
  if (!display || !parent) return;
  XDestroyWindow(display, parent);
  XSync(display, False);
  parent = 0;
}

void X11EditorHost::settle() {
  // Two round trips: events the server made while handling our requests
  // have gone out to every client before the second reply comes back.
  XSync(display, False);
  XSync(display, False);
}

void X11EditorHost::idle() {
  if (display) settle();
  dispatch(effEditIdle);
}

unsigned long X11EditorHost::editorWindow() const {
  if (!display || !parent) return 0;
  Window root = 0, parentOfParent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count)) return 0;
  const Window found = count > 0 ? children[0] : 0;
  if (children) XFree(children);
  return found;
}

X11EditorHost::Pixels X11EditorHost::pixels() const {
  Pixels shown;
  const Window window = editorWindow();
  if (!window) return shown;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(editorWidth),
                            static_cast<unsigned>(editorHeight), AllPlanes, ZPixmap);
  if (!image) return shown;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  const Visual* visual = attributes.visual;
  shown.width = editorWidth;
  shown.height = editorHeight;
  shown.rgb.resize(static_cast<size_t>(editorWidth) * static_cast<size_t>(editorHeight));
  for (int y = 0; y < editorHeight; ++y)
    for (int x = 0; x < editorWidth; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      shown.rgb[static_cast<size_t>(y) * static_cast<size_t>(editorWidth) + static_cast<size_t>(x)] =
          component(value, visual->red_mask) << 16 | component(value, visual->green_mask) << 8 |
          component(value, visual->blue_mask);
    }
  XDestroyImage(image);
  return shown;
}

void X11EditorHost::moveTo(int x, int y) {
  if (pointerKnown && pointerX == x && pointerY == y) return;
  XTestFakeMotionEvent(display, DefaultScreen(display), screenX + x, screenY + y, CurrentTime);
  pointerKnown = true;
  pointerX = x;
  pointerY = y;
}

void X11EditorHost::move(int x, int y) {
  if (!display) return;
  moveTo(x, y);
  idle();
}

void X11EditorHost::press(int x, int y) {
  if (!display) return;
  moveTo(x, y);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  idle();
}

void X11EditorHost::release(int x, int y) {
  if (!display) return;
  moveTo(x, y);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  idle();
}

void X11EditorHost::wheel(int x, int y, int notches) {
  if (!display) return;
  moveTo(x, y);
  const unsigned button = notches > 0 ? Button4 : Button5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
  }
  idle();
}

void X11EditorHost::drag(int x, int fromY, int toY) {
  press(x, fromY);
  move(x, toY);
  release(x, toY);
}

int X11EditorHost::takeParentButtonPresses() {
  if (!display) return 0;
  settle();
  int presses = 0;
  XEvent event;
  while (parent && XCheckWindowEvent(display, parent, ButtonPressMask, &event)) ++presses;
  return presses;
}
