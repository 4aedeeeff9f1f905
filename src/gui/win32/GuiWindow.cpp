#include "GuiWindow.h"

#include "GuiEditor.h"
#include "GuiEditorPolicy.h"
#include "RelaxedAccess.h"

namespace {

constexpr const char* kClassName = "GVGui";

// Live editors of this library whose policy keeps the class for the
// library: the class is registered with the first and released with the
// last.
int instanceCount = 0;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The class belongs to this library alone (no CS_GLOBALCLASS): when several
// of our libraries share a host process, each one's windows run its own
// window procedure, and unloading one leaves the others' windows working.
void registerWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = 0;
  windowClass.lpfnWndProc = &windowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = nullptr;
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = nullptr;
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  // Fails harmlessly when this library's class still exists.
  ::RegisterClassA(&windowClass);
}

HINSTANCE libraryInstance() {
  return static_cast<HINSTANCE>(moduleInstance);
}

// Pointer positions arrive as two 16-bit words; a word above 0x8000 is a
// negative position (left of or above the window while a control holds the
// capture).
int decodeWord(unsigned word) {
  return word > 0x8000 ? static_cast<int>(word) - 65536 : static_cast<int>(word);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* editor = reinterpret_cast<GuiEditor*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages sent while the window is being created, before it knows its
  // editor, get the default handling.
  if (!editor) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  const int x = decodeWord(static_cast<unsigned>(lParam) & 0xFFFF);
  const int y = decodeWord((static_cast<unsigned>(lParam) >> 16) & 0xFFFF);
  switch (message) {
    case WM_PAINT:
      editor->paintWindow();
      return 0;
    case WM_MOUSEACTIVATE:
      // Focus lets the wheel messages reach this window.
      ::SetFocus(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      editor->pointerMoved(x, y);
      return 0;
    case WM_LBUTTONDOWN:
      editor->buttonPressed(x, y);
      return 0;
    case WM_LBUTTONUP:
      editor->buttonReleased(x, y);
      return 0;
    case WM_MOUSEWHEEL: {
      // The position is in screen coordinates; one step per message,
      // whatever the distance. Never passed on, so a wheel over empty space
      // does not scroll the host.
      POINT point = {x, y};
      ::ScreenToClient(hwnd, &point);
      editor->wheelTurned(point.x, point.y, static_cast<short>(HIWORD(wParam)) > 0 ? 1 : -1);
      return 0;
    }
    default:
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

struct GuiWindow::Native {
  Native(GuiEditor& owner, const GuiEditorPolicy& policy)
      : editor(owner), classPerOpen(!policy.classPerLibrary), instance(libraryInstance()) {}

  GuiEditor& editor;
  const bool classPerOpen;
  HWND window = nullptr;
  HINSTANCE instance;
  // The thread that opened the window; read from any thread.
  DWORD windowThread = 0;
  PAINTSTRUCT paint = {};
};

GuiWindow::GuiWindow(GuiEditor& owner, const GuiEditorPolicy& policy)
    : native(std::make_unique<Native>(owner, policy)) {}

GuiWindow::~GuiWindow() = default;

void GuiWindow::editorCreated(const GuiEditorPolicy& policy) {
  if (policy.classPerLibrary) {
    WNDCLASSA existing;
    if (!::GetClassInfoA(libraryInstance(), kClassName, &existing)) registerWindowClass(libraryInstance());
    ++instanceCount;
  }
}

void GuiWindow::editorDestroyed(const GuiEditorPolicy& policy) {
  if (policy.classPerLibrary) {
    if (--instanceCount < 1) ::UnregisterClassA(kClassName, libraryInstance());
  }
}

bool GuiWindow::open(void* parent, int width, int height) {
  Native& n = *native;
  storeRelaxed(n.windowThread, ::GetCurrentThreadId());
  if (n.classPerOpen) registerWindowClass(n.instance);
  // Stored with one relaxed store: handle() may be called from any thread.
  storeRelaxed(n.window, ::CreateWindowExA(0, kClassName, nullptr, WS_CHILD, 0, 0, width, height,
                                           static_cast<HWND>(parent), nullptr, n.instance, nullptr));
  ::SetWindowLongPtrA(n.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&n.editor));
  ::ShowWindow(n.window, SW_SHOW);
  return true;
}

void GuiWindow::close() {
  Native& n = *native;
  if (n.window) {
    ::SetWindowLongPtrA(n.window, GWLP_USERDATA, 0);
    ::DestroyWindow(n.window);
  }
  storeRelaxed(n.window, static_cast<HWND>(nullptr));
  if (n.classPerOpen) ::UnregisterClassA(kClassName, n.instance);
}

GuiNativeWindow GuiWindow::handle() const {
  return loadRelaxed(native->window);
}

int GuiWindow::eventFd() const {
  return -1;
}

GuiDrawContext GuiWindow::beginPaint() {
  return ::BeginPaint(native->window, &native->paint);
}

void GuiWindow::endPaint(GuiDrawContext /*dc*/) {
  ::EndPaint(native->window, &native->paint);
}

GuiDrawContext GuiWindow::beginDraw() {
  return ::GetDC(native->window);
}

void GuiWindow::endDraw(GuiDrawContext dc) {
  ::ReleaseDC(native->window, dc);
}

void GuiWindow::setCapture() {
  ::SetCapture(native->window);
}

void GuiWindow::releaseCapture() {
  ::ReleaseCapture();
}

void GuiWindow::invalidate(int left, int top, int right, int bottom) {
  if (!native->window) return;
  RECT area = {left, top, right, bottom};
  ::InvalidateRect(native->window, &area, FALSE);
}

void GuiWindow::showChanges(int left, int top, int right, int bottom) {
  HWND shown = handle();
  if (!shown) return;  // closed: the next open paints everything
  if (loadRelaxed(native->windowThread) == ::GetCurrentThreadId()) {
    native->editor.redrawDirty();
    return;
  }
  // Another thread: no drawing here. The invalidated area is painted by the
  // window's thread from the controls' current values, however many changes
  // arrive before it gets to it.
  RECT area = {left, top, right, bottom};
  ::InvalidateRect(shown, &area, FALSE);
}

// Windows delivers messages by itself.
void GuiWindow::idle() {}
