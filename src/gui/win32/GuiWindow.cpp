#include "GuiWindow.h"

#include "GuiConfig.h"
#include "GuiEditor.h"
#include "PluginEntry.h"
#include "RelaxedAccess.h"

namespace {

constexpr const char* kClassName = "GVGui";

// Live editors of this library (second generation): the class is registered
// with the first and released with the last.
int instanceCount = 0;

// The class belongs to this library alone (no CS_GLOBALCLASS): when several
// of our libraries share a host process, each one's windows run its own
// window procedure, and unloading one leaves the others' windows working.
void registerWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = 0;
  windowClass.lpfnWndProc = &GuiWindow::windowProc;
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

}  // namespace

GuiWindow::GuiWindow(GuiEditor& owner) : editor(owner), instance(libraryInstance()) {}

void GuiWindow::editorCreated() {
  if constexpr (gui::kSecondGeneration) {
    WNDCLASSA existing;
    if (!::GetClassInfoA(libraryInstance(), kClassName, &existing)) registerWindowClass(libraryInstance());
    ++instanceCount;
  }
}

void GuiWindow::editorDestroyed() {
  if constexpr (gui::kSecondGeneration) {
    if (--instanceCount < 1) ::UnregisterClassA(kClassName, libraryInstance());
  }
}

bool GuiWindow::open(void* parent, int width, int height) {
  storeRelaxed(windowThread, ::GetCurrentThreadId());
  if constexpr (!gui::kSecondGeneration) registerWindowClass(instance);
  // Stored with one relaxed store: handle() may be called from any thread.
  storeRelaxed(window, ::CreateWindowExA(0, kClassName, nullptr, WS_CHILD, 0, 0, width, height,
                                         static_cast<HWND>(parent), nullptr, instance, nullptr));
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&editor));
  ::ShowWindow(window, SW_SHOW);
  return true;
}

void GuiWindow::close() {
  if (window) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
  storeRelaxed(window, static_cast<HWND>(nullptr));
  if constexpr (!gui::kSecondGeneration) ::UnregisterClassA(kClassName, instance);
}

GuiNativeWindow GuiWindow::handle() const {
  return loadRelaxed(window);
}

GuiDrawContext GuiWindow::beginPaint() {
  return ::BeginPaint(window, &paint);
}

void GuiWindow::endPaint(GuiDrawContext /*dc*/) {
  ::EndPaint(window, &paint);
}

GuiDrawContext GuiWindow::beginDraw() {
  return ::GetDC(window);
}

void GuiWindow::endDraw(GuiDrawContext dc) {
  ::ReleaseDC(window, dc);
}

void GuiWindow::setCapture() {
  ::SetCapture(window);
}

void GuiWindow::releaseCapture() {
  ::ReleaseCapture();
}

void GuiWindow::invalidate(int left, int top, int right, int bottom) {
  if (!window) return;
  RECT area = {left, top, right, bottom};
  ::InvalidateRect(window, &area, FALSE);
}

void GuiWindow::showChanges(int left, int top, int right, int bottom) {
  HWND shown = handle();
  if (!shown) return;  // closed: the next open paints everything
  if (loadRelaxed(windowThread) == ::GetCurrentThreadId()) {
    editor.redrawDirty();
    return;
  }
  // Another thread: no drawing here. The invalidated area is painted by the
  // window's thread from the controls' current values, however many changes
  // arrive before it gets to it.
  RECT area = {left, top, right, bottom};
  ::InvalidateRect(shown, &area, FALSE);
}

LRESULT CALLBACK GuiWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
