// Opens a plug-in's editor in a real window and saves what the window shows
// as a PNG file.
//   EditorSnapshot.exe plugin.dll out.png [program]
// With a program number the host selects that program before opening the
// editor.
// Paths may be Windows paths or, under Wine, Linux paths. Exit status 0 when
// the PNG was written, 3 when the plug-in has no editor, 1 or 2 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostWindow.h"
#include "PluginHost.h"
#include "PngWriter.h"
#include "WindowPixels.h"

namespace {

// Wine shows the Linux root as drive Z:.
std::string windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: EditorSnapshot plugin.dll out.png [program]\n");
    return 2;
  }
  const std::string pluginPath = windowsPath(argv[1]);
  const std::string pngPath = windowsPath(argv[2]);

  PluginHost host;
  if (host.load(pluginPath) != LoadStatus::loaded) {
    std::fprintf(stderr, "EditorSnapshot: %s\n", host.error().c_str());
    return 1;
  }
  ERect* rect = nullptr;
  if (!(host.effect()->flags & effFlagsHasEditor) || host.dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect) {
    std::fprintf(stderr, "EditorSnapshot: %s has no editor\n", argv[1]);
    return 3;
  }
  if (argc == 4) {
    const int program = std::atoi(argv[3]);
    if (program < 0 || program >= host.effect()->numPrograms) {
      std::fprintf(stderr, "EditorSnapshot: %s has no program %s\n", argv[1], argv[3]);
      return 2;
    }
    host.setProgram(program);
  }
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;

  HostWindow frame(width, height, "Editor snapshot");
  host.dispatch(effEditOpen, 0, 0, frame.handle());
  HostWindow::pumpMessages();
  // The editor's child window is the frame's only child.
  HWND editorWindow = ::GetWindow(frame.handle(), GW_CHILD);
  const WindowPixels pixels(editorWindow ? editorWindow : frame.handle(), width, height);
  host.dispatch(effEditClose);
  host.close();

  if (!PngWriter::write(pngPath, width, height, pixels.rgb())) {
    std::fprintf(stderr, "EditorSnapshot: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: editor %d x %d -> %s\n", argv[1], width, height, argv[2]);
  return 0;
}
