/*
 * Implements the test host for an LV2 X11 UI. The constructor loads the UI library, looks up
 * lv2ui_descriptor and maps an override-redirect parent window at one of two spots. instantiate
 * then hands descriptor 0 the chosen features and keeps the returned widget as an X window id.
 * Each input call goes to the parent through the probe and ends in idle(), which settles the
 * server before calling the UI's idle interface. The static write and resize callbacks get `this`
 * back as their controller or handle and record into members, and the destructor cleans the UI up
 * before the parent and the library go.
 */
#include "Lv2UiHost.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace {

// Right of the cells X11EditorHost hands out (which end at x = 1958), so a
// VST 2.4 editor and an LV2 UI can be open side by side.
constexpr int kLeft = 2000;
// Chosen by place % 2, so places 0 and 2 share y = 300 and any odd place gets y = 950.
constexpr int kTops[2] = {300, 950};
// Room for either editor (408 x 380, 329 x 594).
constexpr int kParentWidth = 420;
constexpr int kParentHeight = 600;

}  // namespace

Lv2UiHost::Lv2UiHost(const std::string& path, int place) {
  const size_t slash = path.rfind('/');
  // The directory with its trailing slash, e.g. "/x/ui.so" gives "/x/"; a bare file name gives
  // "./".
  bundlePath = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    loadError = dlerror();
    return;
  }
  descriptorFunction = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  // No return here: the parent is still made, but ready() stays false and descriptor() answers
  // null.
  if (!descriptorFunction) loadError = "no lv2ui_descriptor in " + path;
  Display* display = probe.connection();
  if (!display) {
    loadError = "no display with XTest";
    return;
  }
  // A top-level window left to no window manager, so it sits exactly where
  // it is put.
  XSetWindowAttributes attributes = {};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  parent = XCreateWindow(display, DefaultRootWindow(display), kLeft, kTops[place % 2], kParentWidth, kParentHeight, 0,
                         CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, parent);
  XSync(display, False);
  // resizeFunction gets this handle back and casts it to the host.
  resize.handle = this;
  resize.ui_resize = resizeFunction;
}

Lv2UiHost::~Lv2UiHost() {
  // The UI's cleanup lives in the library and may touch its window, so it runs before the parent
  // is destroyed and before dlclose.
  cleanup();
  if (parent) XDestroyWindow(probe.connection(), parent);
  probe.settle();
  if (library) dlclose(library);
}

const LV2UI_Descriptor* Lv2UiHost::descriptor(uint32_t index) const {
  return descriptorFunction ? descriptorFunction(index) : nullptr;
}

bool Lv2UiHost::instantiate(const char* pluginUri, const Features& features) {
  cleanup();
  ui = descriptor(0);
  if (!ui || !parent) return false;
  // Features::parentWindow, when not 0, replaces the host's own window.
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
  // LV2 feature arrays end with a null entry; an unchosen feature is simply left out.
  list.push_back(nullptr);
  LV2UI_Widget widget = nullptr;
  const LV2UI_Descriptor* handed = ui;
  if (features.copiedDescriptor) {
    // Kept in a member so the copy outlives this call while the UI may still read it.
    copy = std::make_unique<DescriptorCopy>(DescriptorCopy{*ui, "urn:another:plugin"});
    handed = &copy->descriptor;
  }
  handle = ui->instantiate(handed, pluginUri, bundlePath.c_str(), writeFunction, this, &widget, list.data());
  // The widget is taken as an X window id; 0 when instantiate failed.
  widgetWindow = handle ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(widget)) : 0;
  probe.settle();
  return handle != nullptr;
}

void Lv2UiHost::cleanup() {
  if (!handle) return;
  // handle is cleared next, so a second cleanup, such as the destructor's, does nothing.
  ui->cleanup(handle);
  handle = nullptr;
  widgetWindow = 0;
  probe.settle();
}

std::vector<unsigned long> Lv2UiHost::children() const {
  return probe.childrenOf(parent);
}

Lv2UiHost::Geometry Lv2UiHost::geometry(unsigned long window) const {
  Geometry found;
  XWindowAttributes attributes;
  // A 0 window, no connection or a failed query leaves exists false.
  if (!window || !probe.connection() || !XGetWindowAttributes(probe.connection(), window, &attributes)) return found;
  found.exists = true;
  found.x = attributes.x;
  found.y = attributes.y;
  found.width = attributes.width;
  found.height = attributes.height;
  found.viewable = attributes.map_state == IsViewable;
  return found;
}

void Lv2UiHost::destroyParent() {
  if (!parent) return;
  XDestroyWindow(probe.connection(), parent);
  probe.settle();
  // Cleared so the destructor does not destroy it again and instantiate refuses afterwards.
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

int Lv2UiHost::idle() {
  const LV2UI_Idle_Interface* interface = idleInterface();
  // -1 marks no instance or no idle interface, apart from what the UI answers.
  if (!handle || !interface) return -1;
  probe.settle();
  return interface->idle(handle);
}

// The parent and the UI's window share their origin: positions go through
// the parent, which outlives the UI's window.
void Lv2UiHost::move(int x, int y) {
  probe.move(parent, x, y);
  idle();
}

void Lv2UiHost::press(int x, int y) {
  probe.press(parent, x, y);
  idle();
}

void Lv2UiHost::release(int x, int y) {
  probe.release(parent, x, y);
  idle();
}

void Lv2UiHost::wheel(int x, int y, int notches) {
  probe.wheel(parent, x, y, notches);
  idle();
}

X11EditorHost::Pixels Lv2UiHost::pixels() const {
  return probe.pixels(widgetWindow);
}

std::vector<Lv2UiHost::Write> Lv2UiHost::takeWrites() {
  std::vector<Write> taken;
  taken.swap(writes);
  return taken;
}

void Lv2UiHost::writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                              const void* buffer) {
  auto* host = static_cast<Lv2UiHost*>(controller);
  // Stays NaN unless exactly one float's worth of bytes was sent with a buffer.
  float value = std::nanf("");
  if (size == sizeof(float) && buffer) std::memcpy(&value, buffer, sizeof(value));
  host->writes.push_back({port, size, protocol, value});
}

int Lv2UiHost::resizeFunction(LV2UI_Feature_Handle handle, int width, int height) {
  auto* host = static_cast<Lv2UiHost*>(handle);
  host->resizeWidth = width;
  host->resizeHeight = height;
  // Always accepts the size; the test reads it back through askedWidth and askedHeight.
  return 0;
}
