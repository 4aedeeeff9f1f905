// Both plug-ins' editors inside a parent window of a 32-bit ARGB visual (a
// compositing host's window): the editor takes the parent's visual, and
// every pixel it writes must be opaque (alpha 255, which a compositor shows
// as drawn) with the colours the editor shows in an ordinary 24-bit parent.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "X11EditorSession.h"

namespace {

struct ArgbCase {
  const char* name;
  const char* path;
};

// A parent of the screen's 32-bit TrueColor visual on a connection of the
// test's own, and the editor window the plug-in made inside it.
class ArgbParent {
 public:
  ArgbParent() : display(XOpenDisplay(nullptr)) {
    if (!display) return;
    XVisualInfo found;
    if (!XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &found)) return;
    visual = found.visual;
    const Window root = DefaultRootWindow(display);
    colormap = XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;  // fully transparent black
    window = XCreateWindow(display, root, 40, 40, 640, 640, 0, 32, InputOutput, visual,
                           CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
  }
  ~ArgbParent() {
    if (!display) return;
    if (window) XDestroyWindow(display, window);
    if (colormap) XFreeColormap(display, colormap);
    XCloseDisplay(display);
  }
  ArgbParent(const ArgbParent&) = delete;
  ArgbParent& operator=(const ArgbParent&) = delete;

  bool ready() const { return window != 0; }
  void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

  // The parent's only child, or 0.
  Window child() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XSync(display, False);
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    const Window found = count == 1 ? children[0] : 0;
    if (children) XFree(children);
    return found;
  }

  // Every pixel of the window as the server holds it (alpha included).
  std::vector<uint32_t> read(Window from, int width, int height) const {
    std::vector<uint32_t> values;
    XImage* image =
        XGetImage(display, from, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return values;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) values.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return values;
  }

  Display* display;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  Window window = 0;
};

class ArgbParentX11Test : public testing::TestWithParam<ArgbCase> {};

TEST_P(ArgbParentX11Test, EveryPixelIsOpaqueWithTheColoursOfAnOrdinaryParent) {
  X11EditorSession session(GetParam().path);
  ASSERT_TRUE(session.ready());
  session.idle();
  const X11EditorHost::Pixels ordinary = session.pixels();
  ASSERT_GT(ordinary.width, 0);
  session.closeEditor();

  ArgbParent parent;
  ASSERT_TRUE(parent.ready()) << "no 32-bit TrueColor visual on this display";
  ASSERT_NE(session.plugin().dispatch(effEditOpen, 0, 0, parent.handle()), 0);
  session.plugin().dispatch(effEditIdle);
  const Window editor = parent.child();
  ASSERT_NE(editor, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(parent.display, editor, &attributes));
  ASSERT_EQ(attributes.depth, 32);
  ASSERT_EQ(attributes.visual->visualid, parent.visual->visualid);

  const std::vector<uint32_t> shown = parent.read(editor, ordinary.width, ordinary.height);
  ASSERT_EQ(shown.size(), ordinary.rgb.size());
  size_t transparent = 0, otherColour = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    transparent += (shown[i] >> 24) != 0xFF;
    otherColour += (shown[i] & 0xFFFFFF) != ordinary.rgb[i];
  }
  EXPECT_EQ(transparent, 0u);
  EXPECT_EQ(otherColour, 0u);
  session.plugin().dispatch(effEditClose);
}

const ArgbCase kCases[] = {{"Trommex", TROMMEX_PATH}, {"Brakkum2", BRAKKUM2_PATH}};

INSTANTIATE_TEST_SUITE_P(Plugins, ArgbParentX11Test, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ArgbCase>& info) { return std::string(info.param.name); });

}  // namespace
