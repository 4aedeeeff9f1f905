// One plug-in library loaded through the host harness with its editor open
// in a real X11 window, and the pointer input a user would give it: the X11
// counterpart of the Windows tests' EditorSession.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "X11EditorHost.h"

class X11EditorSession {
 public:
  // Loads the library and opens its editor.
  explicit X11EditorSession(const std::string& path);
  ~X11EditorSession();

  bool ready() const { return opened; }
  PluginHost& plugin() { return host; }
  X11EditorHost& editor() { return *window; }

  bool openEditor();
  void closeEditor();

  // Pointer input in the editor window's coordinates; each returns with the
  // input handled and drawn (see X11EditorHost).
  void move(int x, int y) { window->move(x, y); }
  void press(int x, int y) { window->press(x, y); }
  void release(int x, int y) { window->release(x, y); }
  void drag(int x, int fromY, int toY) { window->drag(x, fromY, toY); }
  void wheel(int x, int y, int notches) { window->wheel(x, y, notches); }
  void idle() { window->idle(); }
  // Exposes the whole window, as the server does when it was covered, and
  // lets the next idle repaint it.
  void repaint();

  X11EditorHost::Pixels pixels() const { return window->pixels(); }
  // The audioMasterAutomate requests sent since the last clear.
  std::vector<HostRequest> automations() const;
  // automations(), then the recorded requests cleared.
  std::vector<HostRequest> takeAutomations();

 private:
  PluginHost host;
  std::unique_ptr<X11EditorHost> window;
  bool opened = false;
};
