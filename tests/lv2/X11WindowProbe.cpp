/*
 * Opens its own X display connection at construction and keeps it only when the server has XTest;
 * without one, every method returns an empty or zero result or does nothing. The window queries
 * walk the tree through XQueryTree, and pixels turns a window's contents into 0xRRGGBB words using
 * its visual's masks. Input goes through XTest at window-relative points converted to screen
 * coordinates, and each move, press, release or wheel call ends in settle, so the server has
 * handled it before the caller continues.
 */
#include "X11WindowProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>

namespace {

// An 8-bit component from a pixel value and its visual's channel mask.
uint32_t component(unsigned long pixel, unsigned long mask) {
  // A visual without this channel yields 0.
  if (!mask) return 0;
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // Eight or more bits keep the top eight; fewer are scaled up, as in a 5-bit mask 0xF800, where
  // 31 × 255 / 31 = 255 and 16 × 255 / 31 = 131.
  return static_cast<uint32_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
}

// Windows of other clients come and go while they are looked at: an error
// about one that is gone is an answer (nothing there), not a reason to end
// the test program, as Xlib's own handler would.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

}  // namespace

X11WindowProbe::X11WindowProbe() {
  // The handler is installed for the whole process and before the connection opens, so failed
  // requests on vanished windows come back as failed calls.
  XSetErrorHandler(ignoreError);
  display = XOpenDisplay(nullptr);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // Without XTest no pointer input is possible, so the connection is closed and the probe acts as
  // if no display were there.
  if (display && !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
  }
}

X11WindowProbe::~X11WindowProbe() {
  if (display) XCloseDisplay(display);
}

std::vector<unsigned long> X11WindowProbe::childrenOf(unsigned long window) const {
  std::vector<unsigned long> found;
  if (!display || !window) return found;
  Window root = 0, parent = 0;
  Window* list = nullptr;
  unsigned count = 0;
  // A window that is already gone gives an empty list.
  if (!XQueryTree(display, window, &root, &parent, &list, &count)) return found;
  found.assign(list, list + count);
  if (list) XFree(list);
  return found;
}

std::vector<unsigned long> X11WindowProbe::shownLeavesOfSize(int width, int height) const {
  std::vector<unsigned long> found;
  if (!display) return found;
  // Depth first over a stack starting at the root's children; only childless windows are tested
  // for size and visibility.
  std::vector<unsigned long> pending = childrenOf(DefaultRootWindow(display));
  while (!pending.empty()) {
    const unsigned long window = pending.back();
    pending.pop_back();
    const std::vector<unsigned long> children = childrenOf(window);
    pending.insert(pending.end(), children.begin(), children.end());
    XWindowAttributes attributes;
    // Windows with children are only expanded, and a leaf whose attributes cannot be read (it went
    // away) is skipped.
    if (!children.empty() || !XGetWindowAttributes(display, window, &attributes)) continue;
    if (attributes.width == width && attributes.height == height && attributes.map_state == IsViewable)
      found.push_back(window);
  }
  return found;
}

unsigned long X11WindowProbe::topLevelOf(unsigned long window) const {
  if (!display) return 0;
  const Window rootWindow = DefaultRootWindow(display);
  // Climbs parents until the one below the root; 0 if a query fails on the way.
  while (window) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count)) return 0;
    if (list) XFree(list);
    if (parent == rootWindow) return window;
    window = parent;
  }
  return 0;
}

void X11WindowProbe::moveTopLevel(unsigned long window, int x, int y) {
  if (!display || !window) return;
  XMoveWindow(display, window, x, y);
  // Raised as well as moved, so it is on top both for XGetImage and for pointer events, which
  // reach the window under the pointer.
  XRaiseWindow(display, window);
  settle();
}

X11EditorHost::Pixels X11WindowProbe::pixels(unsigned long window) const {
  X11EditorHost::Pixels shown;
  XWindowAttributes attributes;
  if (!display || !window || !XGetWindowAttributes(display, window, &attributes)) return shown;
  // Reads the window's full size in ZPixmap layout; a failed read leaves the result empty, with
  // width and height unset.
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return shown;
  const Visual* visual = attributes.visual;
  shown.width = attributes.width;
  shown.height = attributes.height;
  shown.rgb.resize(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      // Row-major, y × width + x, red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
      shown.rgb[static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x)] =
          component(value, visual->red_mask) << 16 | component(value, visual->green_mask) << 8 |
          component(value, visual->blue_mask);
    }
  XDestroyImage(image);
  return shown;
}

void X11WindowProbe::settle() const {
  if (!display) return;
  // XSync sends every queued request and waits until the server has handled them.
  XSync(display, False);
  XSync(display, False);
}

void X11WindowProbe::moveTo(unsigned long window, int x, int y) {
  int screenX = 0, screenY = 0;
  Window child = 0;
  // XTestFakeMotionEvent takes screen coordinates, so the window-relative point is first
  // translated through the root window.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &screenX, &screenY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), screenX, screenY, CurrentTime);
}

void X11WindowProbe::move(unsigned long window, int x, int y) {
  if (!display) return;
  moveTo(window, x, y);
  settle();
}

void X11WindowProbe::press(unsigned long window, int x, int y) {
  if (!display) return;
  moveTo(window, x, y);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  settle();
}

void X11WindowProbe::release(unsigned long window, int x, int y) {
  if (!display) return;
  moveTo(window, x, y);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  settle();
}

void X11WindowProbe::wheel(unsigned long window, int x, int y, int notches) {
  if (!display) return;
  moveTo(window, x, y);
  // Positive counts click Button4, negative ones Button5, one press and release per notch; 0 only
  // moves the pointer.
  const unsigned button = notches > 0 ? Button4 : Button5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
  }
  settle();
}
