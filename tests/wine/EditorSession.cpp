/*
 * Loads a plug-in DLL through PluginHost, asks for its editor size, builds a HostWindow of that
 * size and opens the editor inside it, then sends the editor's window mouse messages. If loading
 * fails or no size comes back, the constructor stops early, so editorWindow stays null and ready()
 * is false. Opening and closing pump messages so that the window handle is read or dropped only
 * once the plug-in has acted.
 */
#include "EditorSession.h"

#include "PluginPath.h"

EditorSession::EditorSession(const char* dllName) : dll(dllName) {
  if (host.load(pluginPath(dllName)) != LoadStatus::loaded) return;
  ERect* rect = nullptr;
  // A zero answer and a null rectangle both mean there is no editor to open.
  if (host.dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect) return;
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  frame = std::make_unique<HostWindow>(width, height, dllName);
  openEditor();
}

EditorSession::~EditorSession() {
  if (host.isOpen()) {
    closeEditor();
    host.close();
  }
  frame.reset();
}

void EditorSession::openEditor() {
  host.dispatch(effEditOpen, 0, 0, frame->handle());
  HostWindow::pumpMessages();
  // The editor is taken to be the frame's first child; if the plug-in made none, the session reads
  // as not ready.
  editorWindow = ::GetWindow(frame->handle(), GW_CHILD);
}

void EditorSession::closeEditor() {
  host.dispatch(effEditClose);
  HostWindow::pumpMessages();
  editorWindow = nullptr;
}

LRESULT EditorSession::send(UINT message, int x, int y, WPARAM wParam) {
  // Each coordinate is cut to 16 bits, so a negative x or y is packed as its two's-complement
  // word.
  return ::SendMessageA(editorWindow, message, wParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void EditorSession::move(int x, int y) {
  send(WM_MOUSEMOVE, x, y);
}

void EditorSession::press(int x, int y) {
  send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
}

void EditorSession::release(int x, int y) {
  send(WM_LBUTTONUP, x, y);
}

void EditorSession::drag(int x, int fromY, int toY) {
  press(x, fromY);
  move(x, toY);
  release(x, toY);
}

LRESULT EditorSession::wheel(int x, int y, int distance) {
  POINT point = {x, y};
  ::ClientToScreen(editorWindow, &point);
  return send(WM_MOUSEWHEEL, point.x, point.y, MAKEWPARAM(0, static_cast<WORD>(distance)));
}

void EditorSession::repaint() {
  ::InvalidateRect(editorWindow, nullptr, FALSE);
  ::UpdateWindow(editorWindow);
}

WindowPixels EditorSession::pixels() const {
  return WindowPixels(editorWindow, width, height);
}

std::vector<HostRequest> EditorSession::automations() const {
  std::vector<HostRequest> found;
  for (const HostRequest& request : host.requests())
    if (request.opcode == audioMasterAutomate) found.push_back(request);
  return found;
}

std::vector<HostRequest> EditorSession::takeAutomations() {
  std::vector<HostRequest> taken = automations();
  // Every recorded request is cleared, not only the automation ones.
  host.clearRequests();
  return taken;
}
