#include "GuiEditor.h"

#include "AudioEffect.h"
#include "GuiConfig.h"
#include "PluginEntry.h"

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
  windowClass.lpfnWndProc = &GuiEditor::windowProc;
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

// Pointer positions arrive as two 16-bit words; a word above 0x8000 is a
// negative position (left of or above the window while a control holds the
// capture).
int decodeWord(unsigned word) {
  return word > 0x8000 ? static_cast<int>(word) - 65536 : static_cast<int>(word);
}

}  // namespace

GuiEditor::GuiEditor(AudioEffect* effect, int width, int height)
    : AEffEditor(effect), width(width), height(height), instance(static_cast<HINSTANCE>(moduleInstance)) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(height);
  rect.right = static_cast<VstInt16>(width);
  clientRect = {0, 0, width, height};
  if constexpr (gui::kSecondGeneration) {
    WNDCLASSA existing;
    if (!::GetClassInfoA(instance, kClassName, &existing)) registerWindowClass(instance);
    ++instanceCount;
  }
}

GuiEditor::~GuiEditor() {
  // The window goes first, so no message can reach a control being deleted.
  if (isOpen()) {
    destroyWindow();
    if constexpr (!gui::kSecondGeneration) ::UnregisterClassA(kClassName, instance);
    systemWindow = nullptr;
  }
  for (GuiControl* control : controls) delete control;
  controls.clear();
  if constexpr (gui::kSecondGeneration) {
    if (--instanceCount < 1) ::UnregisterClassA(kClassName, instance);
  }
}

bool GuiEditor::getRect(ERect** out) {
  *out = &rect;
  return true;
}

bool GuiEditor::open(void* ptr) {
  systemWindow = ptr;
  if constexpr (!gui::kSecondGeneration) registerWindowClass(instance);
  // Stored with one relaxed store: getWindow may be called from any thread.
  storeRelaxed(window, ::CreateWindowExA(0, kClassName, nullptr, WS_CHILD, 0, 0, width, height, static_cast<HWND>(ptr),
                                         nullptr, instance, nullptr));
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::ShowWindow(window, SW_SHOW);
  if constexpr (!gui::kSecondGeneration) paintWindow();
  return true;
}

void GuiEditor::close() {
  destroyWindow();
  if constexpr (!gui::kSecondGeneration) ::UnregisterClassA(kClassName, instance);
  systemWindow = nullptr;
}

void GuiEditor::destroyWindow() {
  if (window) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
  storeRelaxed(window, static_cast<HWND>(nullptr));
  // A drag cut short by closing ends here: the next window starts with no
  // control hovered or holding the capture.
  hoverControl = nullptr;
  captureControl = nullptr;
}

void GuiEditor::addControl(GuiControl* control, int paramIndex, bool automate) {
  control->bind(this, paramIndex, automate);
  controls.push_back(control);
}

void GuiEditor::parameterChanged(int index, float value) {
  // Controls bound to no parameter (-1) are never matched.
  if (index < 0) return;
  for (GuiControl* control : controls) {
    if (control->getParamIndex() != index) continue;
    float difference = control->getValue() - value;
    if (difference > 0.0001f || difference < -0.0001f) control->setValue(value, false);
  }
}

void GuiEditor::refreshControls() {
  AudioEffect* plugin = getEffect();
  for (GuiControl* control : controls) control->setValue(plugin->getParameter(control->getParamIndex()), false);
}

GuiControl* GuiEditor::controlAt(int x, int y) {
  for (GuiControl* control : controls)
    if (control->contains(x, y)) return control;
  return nullptr;
}

void GuiEditor::paintWindow() {
  if (gui::kSecondGeneration && !isOpen()) return;
  if (!window) return;
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window, &paint);
  if (gui::kSecondGeneration && useBackgroundBitmap) {
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ previous = ::SelectObject(memory, backgroundBitmap);
    BITMAP info = {};
    ::GetObjectA(backgroundBitmap, sizeof(info), &info);
    ::BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
  } else {
    HBRUSH brush = ::CreateSolidBrush(windowColor);
    ::FillRect(dc, &clientRect, brush);
    ::DeleteObject(brush);
  }
  for (GuiControl* control : controls) {
    control->setDirty();
    paintControl(*control, dc, foreColor, backColor);
  }
  ::EndPaint(window, &paint);
}

void GuiEditor::redrawDirty() {
  if (gui::kSecondGeneration && !isOpen()) return;
  if (!window) return;
  HDC dc = ::GetDC(window);
  for (GuiControl* control : controls) paintControl(*control, dc, foreColor, backColor);
  ::ReleaseDC(window, dc);
}

void GuiEditor::mouseMove(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  if (captureControl) captureControl->onDrag(x, y);
  if (hoverControl && hoverControl != pointed) {
    // Leaving and entering take two messages: the control now under the
    // pointer is entered on the next move.
    hoverControl->onMouseLeave(x, y);
    hoverControl = nullptr;
    return;
  }
  if (!pointed || pointed == hoverControl) return;
  if (captureControl && captureControl != pointed) return;
  pointed->onMouseEnter(x, y);
  hoverControl = pointed;
}

void GuiEditor::buttonDown(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  if (!pointed) return;
  pointed->onMouseDown(0, x, y);
  captureControl = pointed;
  ::SetCapture(window);
}

void GuiEditor::buttonUp(int x, int y) {
  GuiControl* pointed = controlAt(x, y);
  if (pointed && (!captureControl || captureControl == pointed)) pointed->onMouseUp(0, x, y);
  if (captureControl) {
    captureControl->onDragEnd(x, y);
    captureControl = nullptr;
    ::ReleaseCapture();
  }
}

void GuiEditor::mouseWheel(int screenX, int screenY, int distance) {
  POINT point = {screenX, screenY};
  ::ScreenToClient(window, &point);
  GuiControl* pointed = controlAt(point.x, point.y);
  // One step per message, whatever the distance.
  if (pointed) pointed->onMouseWheel(distance > 0 ? 1 : -1);
}

LRESULT CALLBACK GuiEditor::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
      ::SetFocus(editor->window);
      return 0;
    case WM_MOUSEMOVE:
      editor->mouseMove(x, y);
      editor->redrawDirty();
      return 0;
    case WM_LBUTTONDOWN:
      editor->buttonDown(x, y);
      editor->redrawDirty();
      return 0;
    case WM_LBUTTONUP:
      editor->buttonUp(x, y);
      editor->redrawDirty();
      return 0;
    case WM_MOUSEWHEEL:
      // The position is in screen coordinates; never passed on, so a wheel
      // over empty space does not scroll the host.
      editor->mouseWheel(x, y, static_cast<short>(HIWORD(wParam)));
      editor->redrawDirty();
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
}
