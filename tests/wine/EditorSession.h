// One plug-in DLL loaded through the host harness with its editor open in a
// real frame window, and the mouse input a user would give it.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "HostWindow.h"
#include "PluginHost.h"
#include "WindowPixels.h"

class EditorSession {
 public:
  // Loads the DLL from the plug-in folder and opens its editor.
  explicit EditorSession(const char* dllName);
  ~EditorSession();

  bool ready() const { return editorWindow != nullptr; }
  PluginHost& plugin() { return host; }
  HWND window() const { return editorWindow; }
  HMODULE module() const { return ::GetModuleHandleA(dll); }

  void openEditor();
  void closeEditor();

  // Window messages in client coordinates of the editor window.
  void move(int x, int y);
  void press(int x, int y);
  void release(int x, int y);
  // Press at (x, fromY), one move to (x, toY), release there.
  void drag(int x, int fromY, int toY);
  LRESULT wheel(int x, int y, int distance);
  // Invalidates the window and lets it paint at once.
  void repaint();

  WindowPixels pixels() const;
  // The audioMasterAutomate requests sent since the last clear.
  std::vector<HostRequest> automations() const;
  // automations(), then the recorded requests cleared.
  std::vector<HostRequest> takeAutomations();

 private:
  LRESULT send(UINT message, int x, int y, WPARAM wParam = 0);

  const char* dll;
  PluginHost host;
  std::unique_ptr<HostWindow> frame;
  HWND editorWindow = nullptr;
  int width = 0;
  int height = 0;
};
