#include "Lv2EditorUi.h"

#include <cmath>
#include <cstring>

#include "GuiEditor.h"
#include "Lv2PortLayout.h"

namespace {

const LV2_Feature* findFeature(const LV2_Feature* const* features, const char* uri) {
  if (!features) return nullptr;
  for (const LV2_Feature* const* f = features; *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return *f;
  return nullptr;
}

Lv2EditorUi* uiOf(LV2UI_Handle handle) {
  return static_cast<Lv2EditorUi*>(handle);
}

}  // namespace

LV2UI_Descriptor Lv2EditorUi::descriptor(const char* uri) {
  LV2UI_Descriptor d = {};
  d.URI = uri;
  d.instantiate = [](const LV2UI_Descriptor* /*descriptor*/, const char* plugin, const char* /*bundlePath*/,
                     LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                     const LV2_Feature* const* features) -> LV2UI_Handle {
    Lv2EditorUi* ui = create(plugin, write, controller, features);
    if (ui && widget) *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->window()));
    return ui;
  };
  d.cleanup = [](LV2UI_Handle handle) { delete uiOf(handle); };
  d.port_event = [](LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
    uiOf(handle)->portEvent(port, bufferSize, format, buffer);
  };
  d.extension_data = [](const char* extension) -> const void* {
    static const LV2UI_Idle_Interface idleInterface = {[](LV2UI_Handle handle) { return uiOf(handle)->idle(); }};
    if (extension && std::strcmp(extension, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
  };
  return d;
}

Lv2EditorUi* Lv2EditorUi::create(const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
                                 const LV2_Feature* const* features) {
  // The ports are those of one plug-in: another's would be misread.
  if (!pluginUri || std::strcmp(pluginUri, plugin().description.uri) != 0) return nullptr;
  const LV2_Feature* parent = findFeature(features, LV2_UI__parent);
  // Without idle calls the editor would never see its input.
  if (!parent || !parent->data || !findFeature(features, LV2_UI__idleInterface)) return nullptr;
  const LV2_Feature* resize = findFeature(features, LV2_UI__resize);

  // Nothing may leave towards the host's C code: a failure to allocate
  // gives the host no UI.
  std::unique_ptr<Lv2EditorUi> ui;
  try {
    ui.reset(new Lv2EditorUi(write, controller));
    ui->editor.reset(plugin().makeEditor(*ui));
  } catch (...) {
    return nullptr;
  }
  if (!ui->editor) return nullptr;
  // Until the host sends its values, it has the defaults a new instance
  // holds: the editor shows them, and there is nothing to tell the host.
  ui->editor->refreshControls();
  // The parent feature's data is the host window's X11 Window id.
  ui->editorOpen = ui->editor->open(parent->data);
  if (!ui->editorOpen || ui->window() == 0) return nullptr;
  if (resize && resize->data) {
    const auto* hostResize = static_cast<const LV2UI_Resize*>(resize->data);
    if (hostResize->ui_resize)
      hostResize->ui_resize(hostResize->handle, ui->editor->getWidth(), ui->editor->getHeight());
  }
  return ui.release();
}

Lv2EditorUi::Lv2EditorUi(LV2UI_Write_Function write, LV2UI_Controller controller)
    : write(write),
      controller(controller),
      values(plugin().description.defaults, plugin().description.defaults + plugin().description.parameterCount()) {}

Lv2EditorUi::~Lv2EditorUi() {
  // The window goes before the values the editor reads.
  if (editor && editorOpen) editor->close();
  editorOpen = false;
  editor.reset();
}

unsigned long Lv2EditorUi::window() const {
  return editorOpen && editor ? editor->getWindow() : 0;
}

void Lv2EditorUi::portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
  if (format != 0 || bufferSize != sizeof(float) || !buffer || port < lv2ports::kFirstControl) return;
  const uint32_t index = port - lv2ports::kFirstControl;
  if (index >= values.size()) return;
  float value;
  std::memcpy(&value, buffer, sizeof(value));
  // Like the plug-in, which ignores a NaN or infinite value altogether.
  if (!std::isfinite(value)) return;
  values[index] = value;
  if (editor) editor->hostChanged(static_cast<int>(index), value);
}

int Lv2EditorUi::idle() {
  if (!editorOpen || !editor) return 1;
  editor->idle();
  return window() == 0 ? 1 : 0;
}

int Lv2EditorUi::parameterCount() {
  return static_cast<int>(values.size());
}

float Lv2EditorUi::parameterValue(int index) {
  return index >= 0 && static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)] : 0.0f;
}

std::string Lv2EditorUi::parameterName(int index) {
  if (index < 0 || index >= parameterCount()) return {};
  const char* name = plugin().description.caption(index);
  return name ? name : "";
}

void Lv2EditorUi::beginEdit(int /*index*/) {}

void Lv2EditorUi::performEdit(int index, float value, bool /*automate*/) {
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return;
  values[static_cast<size_t>(index)] = value;
  // Other controls of the parameter take it, as the plug-in tells them.
  if (editor) editor->parameterChanged(index, value);
  if (write) write(controller, lv2ports::kFirstControl + static_cast<uint32_t>(index), sizeof(float), 0, &value);
}

void Lv2EditorUi::endEdit(int /*index*/) {}
