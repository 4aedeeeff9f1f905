#include "GuiWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "GuiEditor.h"
#include "GuiEditorPolicy.h"
#include "RelaxedAccess.h"
#include "X11ErrorTrap.h"
#include "X11Surface.h"

namespace {

constexpr long kEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;

// Wheel notches arrive as presses of buttons 4 (forward) and 5 (back).
constexpr unsigned kLeftButton = Button1;
constexpr unsigned kWheelForward = Button4;
constexpr unsigned kWheelBack = Button5;

}  // namespace

struct GuiWindow::Native {
  explicit Native(GuiEditor& owner) : editor(owner) {}
  ~Native() { release(); }

  bool open(void* parent, int width, int height);
  void release();
  void idle();
  void handleEvent(XEvent& event);
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  GuiEditor& editor;
  Display* display = nullptr;
  // Read from any thread (handle()).
  Window window = 0;
  Colormap colormap = 0;  // ours when the parent's visual could not be used
  std::unique_ptr<X11Surface> surface;
  Region exposed = nullptr;
  bool paintPending = false;
  bool captured = false;
  int width = 0;
  int height = 0;
};

GuiWindow::GuiWindow(GuiEditor& owner, const GuiEditorPolicy& /*policy*/) : native(std::make_unique<Native>(owner)) {}

GuiWindow::~GuiWindow() = default;

// X11 has no window classes to register.
void GuiWindow::editorCreated(const GuiEditorPolicy& /*policy*/) {}
void GuiWindow::editorDestroyed(const GuiEditorPolicy& /*policy*/) {}

bool GuiWindow::open(void* parent, int width, int height) {
  return native->open(parent, width, height);
}

void GuiWindow::close() {
  native->release();
}

GuiNativeWindow GuiWindow::handle() const {
  return loadRelaxed(native->window);
}

void GuiWindow::idle() {
  native->idle();
}

int GuiWindow::eventFd() const {
  return native->display ? ConnectionNumber(native->display) : -1;
}

bool GuiWindow::Native::open(void* parent, int editorWidth, int editorHeight) {
  release();
  const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  if (parentWindow == 0) return false;
  display = XOpenDisplay(nullptr);
  if (!display) return false;
  X11ErrorTrap::attach(display);

  // The parent's visual when it is TrueColor, else a 24-bit TrueColor one
  // with a colour map of our own.
  XWindowAttributes parentAttributes;
  if (!XGetWindowAttributes(display, parentWindow, &parentAttributes)) {
    release();
    return false;
  }
  XSetWindowAttributes attributes = {};
  unsigned long valueMask = CWEventMask | CWBackPixmap | CWBitGravity;
  attributes.event_mask = kEvents;
  attributes.background_pixmap = None;  // nothing is erased: paintWindow fills it
  attributes.bit_gravity = NorthWestGravity;
  Visual* visual = parentAttributes.visual;
  int depth = parentAttributes.depth;
  if (visual->c_class != TrueColor || depth < 15) {
    XVisualInfo found;
    if (!XMatchVisualInfo(display, XScreenNumberOfScreen(parentAttributes.screen), 24, TrueColor, &found)) {
      release();
      return false;
    }
    visual = found.visual;
    depth = found.depth;
    colormap = XCreateColormap(display, parentWindow, visual, AllocNone);
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    valueMask |= CWColormap | CWBorderPixel;
  }
  const Window created =
      XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(editorWidth),
                    static_cast<unsigned>(editorHeight), 0, depth, InputOutput, visual, valueMask, &attributes);
  XMapWindow(display, created);
  // A round trip: the window exists (or the parent vanished meanwhile).
  XWindowAttributes check;
  if (!XGetWindowAttributes(display, created, &check)) {
    release();
    return false;
  }
  width = editorWidth;
  height = editorHeight;
  surface = std::make_unique<X11Surface>(display, created, visual, depth);
  exposed = XCreateRegion();
  paintPending = false;
  captured = false;
  storeRelaxed(window, static_cast<unsigned long>(created));
  return true;
}

void GuiWindow::Native::release() {
  if (!display) return;
  const Window shown = window;
  storeRelaxed(window, 0ul);
  surface.reset();
  // Gone already when the host destroyed our parent first; an error from
  // destroying it again would be dropped anyway.
  if (shown) XDestroyWindow(display, shown);
  if (colormap) XFreeColormap(display, colormap);
  colormap = 0;
  if (exposed) XDestroyRegion(exposed);
  exposed = nullptr;
  XFlush(display);
  XCloseDisplay(display);
  display = nullptr;
}

GuiDrawContext GuiWindow::beginPaint() {
  Native& n = *native;
  if (n.paintPending && n.exposed && !XEmptyRegion(n.exposed)) n.surface->clipTo(n.exposed);
  return n.surface.get();
}

void GuiWindow::endPaint(GuiDrawContext dc) {
  Native& n = *native;
  dc->unclip();
  if (n.exposed) {
    XDestroyRegion(n.exposed);
    n.exposed = XCreateRegion();
  }
  n.paintPending = false;
  XFlush(n.display);
}

GuiDrawContext GuiWindow::beginDraw() {
  return native->surface.get();
}

void GuiWindow::endDraw(GuiDrawContext /*dc*/) {}

void GuiWindow::setCapture() {
  native->captured = true;
}

void GuiWindow::releaseCapture() {
  native->captured = false;
}

void GuiWindow::invalidate(int left, int top, int right, int bottom) {
  Native& n = *native;
  if (!handle() || right <= left || bottom <= top) return;
  XRectangle area = {static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(right - left),
                     static_cast<unsigned short>(bottom - top)};
  XUnionRectWithRegion(&area, n.exposed, n.exposed);
  n.paintPending = true;
}

void GuiWindow::showChanges(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}

void GuiWindow::Native::idle() {
  if (!display) return;
  // XPending reads what has arrived without waiting for more.
  while (display && loadRelaxed(window) && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    handleEvent(event);
  }
  // The handlers may reach the host, which may have closed the editor.
  if (!display || !loadRelaxed(window)) return;
  // Like a paint message, a repaint waits until the input before it is handled.
  if (paintPending) editor.paintWindow();
  editor.redrawDirty();
  // Everything drawn is on the screen when the host's idle call returns.
  if (surface->takeDrawn()) XSync(display, False);
}

void GuiWindow::Native::handleEvent(XEvent& event) {
  switch (event.type) {
    case Expose: {
      XRectangle area = {static_cast<short>(event.xexpose.x), static_cast<short>(event.xexpose.y),
                         static_cast<unsigned short>(event.xexpose.width),
                         static_cast<unsigned short>(event.xexpose.height)};
      XUnionRectWithRegion(&area, exposed, exposed);
      paintPending = true;
      break;
    }
    case MotionNotify:
      // Outside the window only while a control holds the capture, as a
      // window that did not capture the pointer hears nothing outside it.
      if (captured || inside(event.xmotion.x, event.xmotion.y)) editor.pointerMoved(event.xmotion.x, event.xmotion.y);
      break;
    case ButtonPress:
      if (event.xbutton.button == kLeftButton)
        editor.buttonPressed(event.xbutton.x, event.xbutton.y);
      else if (event.xbutton.button == kWheelForward)
        editor.wheelTurned(event.xbutton.x, event.xbutton.y, 1);
      else if (event.xbutton.button == kWheelBack)
        editor.wheelTurned(event.xbutton.x, event.xbutton.y, -1);
      break;
    case ButtonRelease:
      if (event.xbutton.button == kLeftButton && (captured || inside(event.xbutton.x, event.xbutton.y)))
        editor.buttonReleased(event.xbutton.x, event.xbutton.y);
      break;
    case DestroyNotify:
      // The host destroyed our parent, and our window with it.
      if (event.xdestroywindow.window == window) {
        storeRelaxed(window, 0ul);
        captured = false;
      }
      break;
    default:
      break;
  }
}
