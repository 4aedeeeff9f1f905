/*
 * Bundles a loaded plug-in with its X11 editor window so that one object drives both. The
 * constructor loads the library and opens the editor, and ready() is true only when both steps
 * worked. Teardown runs in a fixed order: the editor closes, then the plug-in, then the window is
 * dropped.
 */
#include "X11EditorSession.h"

#include <X11/Xlib.h>

X11EditorSession::X11EditorSession(const std::string& path) {
  if (host.load(path) != LoadStatus::loaded) return;
  window = std::make_unique<X11EditorHost>(host.effect());
  opened = window->connected() && window->openEditor();
}

X11EditorSession::~X11EditorSession() {
  // The editor closes before the plug-in does, the parent goes last.
  if (window && host.isOpen()) window->closeEditor();
  host.close();
  if (window) window->forgetEffect();
  window.reset();
}

bool X11EditorSession::openEditor() {
  opened = window->openEditor();
  return opened;
}

void X11EditorSession::closeEditor() {
  window->closeEditor();
  opened = false;
}

void X11EditorSession::repaint() {
  // A width and height of 0 cover the whole window, and True queues an Expose event. The idle()
  // call that follows handles that event, which is when the editor redraws.
  XClearArea(window->connection(), window->editorWindow(), 0, 0, 0, 0, True);
  window->idle();
}

std::vector<HostRequest> X11EditorSession::automations() const {
  std::vector<HostRequest> found;
  for (const HostRequest& request : host.requests())
    if (request.opcode == audioMasterAutomate) found.push_back(request);
  return found;
}

std::vector<HostRequest> X11EditorSession::takeAutomations() {
  std::vector<HostRequest> taken = automations();
  host.clearRequests();
  return taken;
}
