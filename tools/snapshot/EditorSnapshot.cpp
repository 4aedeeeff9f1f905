// Opens a plug-in's editor in a real window and saves what the window shows
// as a PNG file.
//   EditorSnapshot plugin out.png [program [index=value ...]]
// With a program number the host selects that program before opening the
// editor, and then sets each listed parameter (index=value, as a host
// would). Windows (EditorSnapshot.exe, run under Wine): paths may be Windows
// paths or Linux ones; the editor opens in a top-level window. Linux: the
// editor opens inside a window on the display DISPLAY names, or, with none,
// on an Xvfb server started for the run. Exit status 0 when the PNG was
// written, 3 when the plug-in has no editor, 1 or 2 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "PluginHost.h"
#include "PngWriter.h"

#ifdef _WIN32
#include <windows.h>

#include "HostWindow.h"
#include "WindowPixels.h"
#else
#include "X11EditorHost.h"
#include "XvfbServer.h"
#endif

namespace {

#ifdef _WIN32
// Wine shows the Linux root as drive Z:.
std::string nativePath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
#else
std::string nativePath(std::string path) {
  return path;
}
#endif

// Opens the editor of width x height and returns what it shows (rows top to
// bottom, 3 bytes a pixel), or nothing when it could not be shown.
std::vector<uint8_t> editorPixels(PluginHost& host, int width, int height) {
#ifdef _WIN32
  HostWindow frame(width, height, "Editor snapshot");
  host.dispatch(effEditOpen, 0, 0, frame.handle());
  HostWindow::pumpMessages();
  // The editor's child window is the frame's only child.
  HWND editorWindow = ::GetWindow(frame.handle(), GW_CHILD);
  const WindowPixels pixels(editorWindow ? editorWindow : frame.handle(), width, height);
  host.dispatch(effEditClose);
  return pixels.rgb();
#else
  X11EditorHost editor(host.effect());
  if (!editor.connected()) {
    std::fprintf(stderr, "EditorSnapshot: cannot open the display %s\n", std::getenv("DISPLAY"));
    return {};
  }
  if (!editor.openEditor()) {
    std::fprintf(stderr, "EditorSnapshot: the editor did not open\n");
    return {};
  }
  const X11EditorHost::Pixels shown = editor.pixels();
  editor.closeEditor();
  if (shown.width != width || shown.height != height) return {};
  std::vector<uint8_t> rgb;
  rgb.reserve(shown.rgb.size() * 3);
  for (uint32_t pixel : shown.rgb) {
    rgb.push_back(static_cast<uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<uint8_t>(pixel));
  }
  return rgb;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: EditorSnapshot plugin out.png [program [index=value ...]]\n");
    return 2;
  }
  std::vector<std::pair<int, float>> settings;
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    const long index = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '=') {
      std::fprintf(stderr, "EditorSnapshot: %s is not index=value\n", argv[i]);
      return 2;
    }
    const char* text = end + 1;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0') {
      std::fprintf(stderr, "EditorSnapshot: %s is not index=value\n", argv[i]);
      return 2;
    }
    settings.push_back({static_cast<int>(index), value});
  }

#ifndef _WIN32
  XvfbServer server;
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !server.start()) {
    std::fprintf(stderr, "EditorSnapshot: no display: %s\n", server.error().c_str());
    return 1;
  }
#endif

  PluginHost host;
  if (host.load(nativePath(argv[1])) != LoadStatus::loaded) {
    std::fprintf(stderr, "EditorSnapshot: %s\n", host.error().c_str());
    return 1;
  }
  ERect* rect = nullptr;
  if (!(host.effect()->flags & effFlagsHasEditor) || host.dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect) {
    std::fprintf(stderr, "EditorSnapshot: %s has no editor\n", argv[1]);
    return 3;
  }
  if (argc >= 4) {
    const int program = std::atoi(argv[3]);
    if (program < 0 || program >= host.effect()->numPrograms) {
      std::fprintf(stderr, "EditorSnapshot: %s has no program %s\n", argv[1], argv[3]);
      return 2;
    }
    host.setProgram(program);
  }
  for (const auto& [index, value] : settings) {
    if (index < 0 || index >= host.effect()->numParams) {
      std::fprintf(stderr, "EditorSnapshot: %s has no parameter %d\n", argv[1], index);
      return 2;
    }
    host.setParameter(index, value);
  }
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;

  const std::vector<uint8_t> rgb = editorPixels(host, width, height);
  host.close();
  if (rgb.empty()) return 1;
  if (!PngWriter::write(nativePath(argv[2]), width, height, rgb)) {
    std::fprintf(stderr, "EditorSnapshot: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: editor %d x %d -> %s\n", argv[1], width, height, argv[2]);
  return 0;
}
