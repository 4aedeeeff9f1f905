// Opens a plug-in's editor in a real window and saves what the window shows
// as a PNG file.
//   EditorSnapshot plugin out.png [program [index=value ...]]
// With a program number the host selects that program before opening the
// editor, and then sets each listed parameter (index=value, as a host
// would). Windows (EditorSnapshot.exe, run under Wine): paths may be Windows
// paths or Linux ones; the editor opens in a top-level window. Linux: the
// editor opens inside a window on the display DISPLAY names, placed where
// it fits on the screen, or, with no display or a screen too small for the
// editor, on an Xvfb server started for the run; X errors end the tool with
// a message, not an abort. Exit status 0 when the PNG was written, 3 when
// the plug-in has no editor, 1 or 2 otherwise. The PNG appears whole or not
// at all.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CommandLineNumber.h"
#include "PluginHost.h"
#include "PngWriter.h"

#ifdef _WIN32
#include <windows.h>

#include "HostWindow.h"
#include "WindowPixels.h"
#else
#include <X11/Xlib.h>

#include "StagedFile.h"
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

// The first X error of the run, kept to be reported instead of Xlib's
// default of ending the process.
std::string firstXError;

int keepXError(Display* display, XErrorEvent* event) {
  if (firstXError.empty()) {
    char text[160] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    firstXError = std::string(text) + " (request " + std::to_string(event->request_code) + ")";
  }
  return 0;
}

// Whether an editor of width x height fits on the screen of the display
// DISPLAY names; false when there is none.
bool fitsOnDisplay(int width, int height) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const int screen = DefaultScreen(display);
  const bool fits = width <= DisplayWidth(display, screen) && height <= DisplayHeight(display, screen);
  XCloseDisplay(display);
  return fits;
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
  if (shown.width != width || shown.height != height) {
    std::fprintf(stderr, "EditorSnapshot: the editor's window could not be read\n");
    return {};
  }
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
  int program = -1;
  if (argc >= 4 && !CommandLineNumber::whole(argv[3], 0, 1 << 20, program)) {
    std::fprintf(stderr, "EditorSnapshot: the program must be a whole number, 0 or more (got \"%s\")\n", argv[3]);
    return 2;
  }
  std::vector<std::pair<int, float>> settings;
  for (int i = 4; i < argc; ++i) {
    const std::string setting = argv[i];
    const size_t equals = setting.find('=');
    int index = 0;
    double value = 0.0;
    if (equals == std::string::npos || !CommandLineNumber::whole(setting.substr(0, equals), 0, 1 << 20, index) ||
        !CommandLineNumber::decimal(setting.substr(equals + 1), 0.0, 1.0, value)) {
      std::fprintf(stderr, "EditorSnapshot: %s is not index=value (a parameter number and a value from 0 to 1)\n",
                   argv[i]);
      return 2;
    }
    settings.push_back({index, static_cast<float>(value)});
  }

#ifndef _WIN32
  XSetErrorHandler(keepXError);
  XvfbServer server;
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
  if (program >= 0) {
    if (program >= host.effect()->numPrograms) {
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

#ifndef _WIN32
  // No display, or a screen the editor does not fit on: a screen of our own.
  if (!fitsOnDisplay(width, height)) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      std::fprintf(stderr,
                   "EditorSnapshot: the editor (%d x %d) does not fit on the screen of %s; using a screen of "
                   "its own\n",
                   width, height, display);
    }
    if (!server.start()) {
      std::fprintf(stderr, "EditorSnapshot: no display: %s\n", server.error().c_str());
      return 1;
    }
  }
#endif

  const std::vector<uint8_t> rgb = editorPixels(host, width, height);
  host.close();
#ifndef _WIN32
  if (!firstXError.empty()) {
    std::fprintf(stderr, "EditorSnapshot: X error: %s\n", firstXError.c_str());
    return 1;
  }
#endif
  if (rgb.empty()) return 1;
#ifdef _WIN32
  if (!PngWriter::write(nativePath(argv[2]), width, height, rgb)) {
    std::fprintf(stderr, "EditorSnapshot: cannot write %s\n", argv[2]);
    return 1;
  }
#else
  StagedFile png;
  std::string error;
  if (!png.reserve(argv[2], error) || !PngWriter::write(png.path(), width, height, rgb) || !png.commit(error)) {
    std::fprintf(stderr, "EditorSnapshot: %s\n",
                 error.empty() ? (std::string(argv[2]) + ": cannot write").c_str() : error.c_str());
    return 1;
  }
#endif
  std::printf("%s: editor %d x %d -> %s\n", argv[1], width, height, argv[2]);
  return 0;
}
