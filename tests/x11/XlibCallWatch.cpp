/*
 * Replaces eight Xlib drawing, flushing and event functions with versions that count each call and
 * pass it on to libX11. Each call is also checked against the watched owner thread, and calls from
 * any other thread are counted separately. The counters and the owner are process-wide atomics
 * that watchFrom resets. Until an owner is set, only the total is counted.
 */
#include "XlibCallWatch.h"

#include <dlfcn.h>

#include <atomic>

// After the C++ headers: Xlib defines Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

// A default-constructed id means there is no owner yet, and note() then counts no foreign calls.
std::atomic<std::thread::id> watchedOwner{};
std::atomic<int> foreignCalls{0};
std::atomic<int> allCalls{0};

void note() {
  // Relaxed ordering is enough here because the counters are only ever read as totals.
  allCalls.fetch_add(1, std::memory_order_relaxed);
  const std::thread::id owner = watchedOwner.load(std::memory_order_relaxed);
  if (owner != std::thread::id() && std::this_thread::get_id() != owner)
    foreignCalls.fetch_add(1, std::memory_order_relaxed);
}

// libX11's own definition of a function this program replaces.
template <typename Function>
Function next(Function /*ours*/, const char* name) {
  // RTLD_NEXT searches the objects loaded after this program, so it finds libX11's definition and
  // not the one below. The first argument only fixes the pointer type.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void XlibCallWatch::watchFrom(std::thread::id owner) {
  foreignCalls.store(0);
  allCalls.store(0);
  watchedOwner.store(owner);
}

int XlibCallWatch::callsFromOtherThreads() {
  return foreignCalls.load();
}

int XlibCallWatch::calls() {
  return allCalls.load();
}

// The functions the editors draw, flush and read events with.
extern "C" {

int XFillRectangle(Display* display, Drawable drawable, GC gc, int x, int y, unsigned width, unsigned height) {
  note();
  // The real function is looked up once, on the first call. Function-local static initialisation
  // is thread-safe, so threads that call at the same moment still get one pointer.
  static const auto real = next(&XFillRectangle, "XFillRectangle");
  return real(display, drawable, gc, x, y, width, height);
}

int XFillRectangles(Display* display, Drawable drawable, GC gc, XRectangle* rectangles, int count) {
  note();
  static const auto real = next(&XFillRectangles, "XFillRectangles");
  return real(display, drawable, gc, rectangles, count);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
              unsigned width, unsigned height) {
  note();
  static const auto real = next(&XPutImage, "XPutImage");
  return real(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
}

int XSetForeground(Display* display, GC gc, unsigned long pixel) {
  note();
  static const auto real = next(&XSetForeground, "XSetForeground");
  return real(display, gc, pixel);
}

int XFlush(Display* display) {
  note();
  static const auto real = next(&XFlush, "XFlush");
  return real(display);
}

int XSync(Display* display, Bool discard) {
  note();
  static const auto real = next(&XSync, "XSync");
  return real(display, discard);
}

int XPending(Display* display) {
  note();
  static const auto real = next(&XPending, "XPending");
  return real(display);
}

int XNextEvent(Display* display, XEvent* event) {
  note();
  static const auto real = next(&XNextEvent, "XNextEvent");
  return real(display, event);
}

}  // extern "C"
