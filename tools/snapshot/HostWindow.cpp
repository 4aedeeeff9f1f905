/*
 * Creates a visible top-level frame whose client area has the requested size. After each change it
 * pumps this thread's messages, so painting, moves and destruction are handled before the caller
 * goes on.
 */
#include "HostWindow.h"

namespace {

constexpr const char* kClassName = "EditorHostFrame";

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HostWindow::HostWindow(int clientWidth, int clientHeight, const char* title) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = frameProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kClassName;
  ::RegisterClassA(&windowClass);  // already registered by an earlier frame: fine

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  // AdjustWindowRect grows this rectangle by the caption and border of the style, so that the
  // client area, not the outer window, is clientWidth x clientHeight.
  RECT frame = {0, 0, clientWidth, clientHeight};
  ::AdjustWindowRect(&frame, style, FALSE);
  window = ::CreateWindowExA(0, kClassName, title, style, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                             nullptr, nullptr, instance, nullptr);
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
  pumpMessages();
}

HostWindow::~HostWindow() {
  if (window) ::DestroyWindow(window);
  // Pumping after DestroyWindow lets the destroy messages be handled before the destructor
  // returns.
  pumpMessages();
}

void HostWindow::moveTo(int x, int y) {
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pumpMessages();
}

void HostWindow::pumpMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}
