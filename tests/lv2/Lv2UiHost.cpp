#include "Lv2UiHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Right of the cells X11EditorHost hands out (which end at x = 1958), so a
// VST 2.4 editor and an LV2 UI can be open side by side.
constexpr int kLeft = 2000;
constexpr int kTops[2] = {300, 950};
// Room for either editor (408 x 380, 329 x 594).
constexpr int kParentWidth = 420;
constexpr int kParentHeight = 600;

uint32_t component(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const int bits = std::popcount(mask);
  return static_cast<uint32_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
}

}  // namespace

Lv2UiHost::Lv2UiHost(const std::string& path, int place) {
  const size_t slash = path.rfind('/');
  bundlePath = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    loadError = dlerror();
    return;
  }
  descriptorFunction = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  if (!descriptorFunction) loadError = "no lv2ui_descriptor in " + path;
  display = XOpenDisplay(nullptr);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!display || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    loadError = "no display with XTest";
    if (display) XCloseDisplay(display);
    display = nullptr;
    return;
  }
  screenX = kLeft;
  screenY = kTops[place % 2];
  // A top-level window left to no window manager, so it sits exactly where
  // it is put.
  XSetWindowAttributes attributes = {};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  parent = XCreateWindow(display, DefaultRootWindow(display), screenX, screenY, kParentWidth, kParentHeight, 0,
                         CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, parent);
  XSync(display, False);
  resize.handle = this;
  resize.ui_resize = resizeFunction;
}

Lv2UiHost::~Lv2UiHost() {
  cleanup();
  if (display) {
    if (parent) XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }
  if (library) dlclose(library);
}

const LV2UI_Descriptor* Lv2UiHost::descriptor(uint32_t index) const {
  return descriptorFunction ? descriptorFunction(index) : nullptr;
}

bool Lv2UiHost::instantiate(const char* pluginUri, const Features& features) {
  cleanup();
  ui = descriptor(0);
  if (!ui || !display) return false;
  const unsigned long parentId = features.parentWindow ? features.parentWindow : parent;
  LV2_Feature parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parentId))};
  LV2_Feature idleFeature = {LV2_UI__idleInterface, nullptr};
  LV2_Feature mapFeature = {LV2_URID__map, urids.mapFeatureData()};
  LV2_Feature resizeFeature = {LV2_UI__resize, &resize};
  std::vector<const LV2_Feature*> list;
  if (features.uridMap) list.push_back(&mapFeature);
  if (features.parent) list.push_back(&parentFeature);
  if (features.idle) list.push_back(&idleFeature);
  if (features.resize) list.push_back(&resizeFeature);
  list.push_back(nullptr);
  LV2UI_Widget widget = nullptr;
  handle = ui->instantiate(ui, pluginUri, bundlePath.c_str(), writeFunction, this, &widget, list.data());
  widgetWindow = handle ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(widget)) : 0;
  XSync(display, False);
  return handle != nullptr;
}

void Lv2UiHost::cleanup() {
  if (!handle) return;
  ui->cleanup(handle);
  handle = nullptr;
  widgetWindow = 0;
  if (display) XSync(display, False);
}

std::vector<unsigned long> Lv2UiHost::children() const {
  std::vector<unsigned long> found;
  if (!display || !parent) return found;
  Window root = 0, parentOfParent = 0;
  Window* list = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parentOfParent, &list, &count)) return found;
  found.assign(list, list + count);
  if (list) XFree(list);
  return found;
}

Lv2UiHost::Geometry Lv2UiHost::geometry(unsigned long window) const {
  Geometry found;
  XWindowAttributes attributes;
  if (!display || !window || !XGetWindowAttributes(display, window, &attributes)) return found;
  found.exists = true;
  found.x = attributes.x;
  found.y = attributes.y;
  found.width = attributes.width;
  found.height = attributes.height;
  found.viewable = attributes.map_state == IsViewable;
  return found;
}

void Lv2UiHost::destroyParent() {
  if (!display || !parent) return;
  XDestroyWindow(display, parent);
  XSync(display, False);
  parent = 0;
}

void Lv2UiHost::portEvent(uint32_t port, float value) {
  portEvent(port, sizeof(value), 0, &value);
}

void Lv2UiHost::portEvent(uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
  if (handle && ui->port_event) ui->port_event(handle, port, size, protocol, buffer);
}

const LV2UI_Idle_Interface* Lv2UiHost::idleInterface() const {
  if (!ui || !ui->extension_data) return nullptr;
  return static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
}

void Lv2UiHost::settle() {
  // Two round trips: events the server made while handling our requests
  // have gone out to every client before the second reply comes back.
  XSync(display, False);
  XSync(display, False);
}

int Lv2UiHost::idle() {
  const LV2UI_Idle_Interface* interface = idleInterface();
  if (!handle || !interface) return -1;
  if (display) settle();
  return interface->idle(handle);
}

void Lv2UiHost::moveTo(int x, int y) {
  if (pointerKnown && pointerX == x && pointerY == y) return;
  XTestFakeMotionEvent(display, DefaultScreen(display), screenX + x, screenY + y, CurrentTime);
  pointerKnown = true;
  pointerX = x;
  pointerY = y;
}

void Lv2UiHost::move(int x, int y) {
  if (!display) return;
  moveTo(x, y);
  idle();
}

void Lv2UiHost::press(int x, int y) {
  if (!display) return;
  moveTo(x, y);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  idle();
}

void Lv2UiHost::release(int x, int y) {
  if (!display) return;
  moveTo(x, y);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  idle();
}

void Lv2UiHost::wheel(int x, int y, int notches) {
  if (!display) return;
  moveTo(x, y);
  const unsigned button = notches > 0 ? Button4 : Button5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
  }
  idle();
}

X11EditorHost::Pixels Lv2UiHost::pixels() const {
  X11EditorHost::Pixels shown;
  if (!display || !widgetWindow) return shown;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, widgetWindow, &attributes)) return shown;
  XImage* image = XGetImage(display, widgetWindow, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return shown;
  const Visual* visual = attributes.visual;
  shown.width = attributes.width;
  shown.height = attributes.height;
  shown.rgb.resize(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      shown.rgb[static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x)] =
          component(value, visual->red_mask) << 16 | component(value, visual->green_mask) << 8 |
          component(value, visual->blue_mask);
    }
  XDestroyImage(image);
  return shown;
}

std::vector<Lv2UiHost::Write> Lv2UiHost::takeWrites() {
  std::vector<Write> taken;
  taken.swap(writes);
  return taken;
}

void Lv2UiHost::writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                              const void* buffer) {
  auto* host = static_cast<Lv2UiHost*>(controller);
  float value = std::nanf("");
  if (size == sizeof(float) && buffer) std::memcpy(&value, buffer, sizeof(value));
  host->writes.push_back({port, size, protocol, value});
}

int Lv2UiHost::resizeFunction(LV2UI_Feature_Handle handle, int width, int height) {
  auto* host = static_cast<Lv2UiHost*>(handle);
  host->resizeWidth = width;
  host->resizeHeight = height;
  return 0;
}
