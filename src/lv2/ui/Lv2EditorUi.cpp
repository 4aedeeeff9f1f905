#include "Lv2EditorUi.h"

#include <bit>
#include <cstring>

#include "AudioEffect.h"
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

// The interface version the model is told: VST 2.4.
constexpr VstIntPtr kHostVersion = 2400;

}  // namespace

Lv2EditorUi::Description Lv2EditorUi::describe(const char* uri, const char* pluginUri) {
  Description description = {};
  description.pluginUri = pluginUri;
  LV2UI_Descriptor& d = description.descriptor;
  d.URI = uri;
  d.instantiate = [](const LV2UI_Descriptor* descriptor, const char* plugin, const char* /*bundlePath*/,
                     LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                     const LV2_Feature* const* features) -> LV2UI_Handle {
    // The descriptor is the first member of its description.
    const auto* own = reinterpret_cast<const Description*>(descriptor);
    Lv2EditorUi* ui = create(*own, plugin, write, controller, features);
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
  return description;
}

Lv2EditorUi* Lv2EditorUi::create(const Description& description, const char* pluginUri, LV2UI_Write_Function write,
                                 LV2UI_Controller controller, const LV2_Feature* const* features) {
  // The ports are those of one plug-in: another's would be misread.
  if (!pluginUri || std::strcmp(pluginUri, description.pluginUri) != 0) return nullptr;
  const LV2_Feature* parent = findFeature(features, LV2_UI__parent);
  // Without idle calls the editor would never see its input.
  if (!parent || !parent->data || !findFeature(features, LV2_UI__idleInterface)) return nullptr;
  const LV2_Feature* resize = findFeature(features, LV2_UI__resize);

  AudioEffect* model = nullptr;
  try {
    model = createEffectInstance(hostCallback);
  } catch (...) {
    model = nullptr;
  }
  if (!model) return nullptr;
  Lv2EditorUi* ui = nullptr;
  try {
    ui = new Lv2EditorUi(model, write, controller);
  } catch (...) {
    // Nothing may leave towards the host's C code: the model goes, and the
    // host gets no UI.
    model->getAeffect()->dispatcher(model->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
    return nullptr;
  }
  ERect* rect = nullptr;
  if (ui->dispatch(effEditGetRect, &rect) == 0 || !rect) {
    delete ui;
    return nullptr;
  }
  ui->editorWidth = rect->right - rect->left;
  ui->editorHeight = rect->bottom - rect->top;
  // The parent feature's data is the host window's X11 Window id, which is
  // just what effEditOpen takes.
  ui->editorOpen = ui->dispatch(effEditOpen, parent->data) != 0;
  if (!ui->editorOpen || ui->window() == 0) {
    delete ui;
    return nullptr;
  }
  if (resize && resize->data) {
    const auto* hostResize = static_cast<const LV2UI_Resize*>(resize->data);
    if (hostResize->ui_resize) hostResize->ui_resize(hostResize->handle, ui->editorWidth, ui->editorHeight);
  }
  return ui;
}

Lv2EditorUi::Lv2EditorUi(AudioEffect* model, LV2UI_Write_Function write, LV2UI_Controller controller)
    : model(model),
      effect(model->getAeffect()),
      write(write),
      controller(controller),
      hostValues(static_cast<size_t>(effect->numParams > 0 ? effect->numParams : 0)) {
  // Until the host sends its values, it has the defaults the model starts
  // with: nothing to tell it.
  for (size_t k = 0; k < hostValues.size(); ++k) hostValues[k] = model->getParameter(static_cast<VstInt32>(k));
  // The host's field of the record: how the callback finds its UI.
  effect->user = this;
  dispatch(effOpen);
}

Lv2EditorUi::~Lv2EditorUi() {
  if (editorOpen) dispatch(effEditClose);
  editorOpen = false;
  // The dispatcher deletes the model, its editor with it.
  dispatch(effClose);
}

VstIntPtr Lv2EditorUi::dispatch(VstInt32 opcode, void* ptr) {
  return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
}

unsigned long Lv2EditorUi::window() const {
  // Both instruments' editors are the toolkit's.
  const auto* editor = static_cast<const GuiEditor*>(model->getEditor());
  return editorOpen && editor ? editor->getWindow() : 0;
}

void Lv2EditorUi::portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
  if (format != 0 || bufferSize != sizeof(float) || !buffer || port < lv2ports::kFirstControl) return;
  const uint32_t index = port - lv2ports::kFirstControl;
  if (index >= static_cast<uint32_t>(effect->numParams)) return;
  float value;
  std::memcpy(&value, buffer, sizeof(value));
  takingHostValue = true;
  effect->setParameter(effect, static_cast<VstInt32>(index), value);
  takingHostValue = false;
  // What the model kept (it ignores a NaN or infinite value): nothing of
  // it goes back to the host.
  if (index < hostValues.size()) hostValues[index] = model->getParameter(static_cast<VstInt32>(index));
}

int Lv2EditorUi::idle() {
  if (!editorOpen) return 1;
  dispatch(effEditIdle);
  writeUnreported();
  return window() == 0 ? 1 : 0;
}

void Lv2EditorUi::edited(VstInt32 index, float value) {
  if (takingHostValue || index < 0 || static_cast<size_t>(index) >= hostValues.size()) return;
  hostValues[static_cast<size_t>(index)] = value;
  if (write) write(controller, lv2ports::kFirstControl + static_cast<uint32_t>(index), sizeof(float), 0, &value);
}

void Lv2EditorUi::writeUnreported() {
  for (size_t k = 0; k < hostValues.size(); ++k) {
    const float value = model->getParameter(static_cast<VstInt32>(k));
    if (std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(hostValues[k])) continue;
    edited(static_cast<VstInt32>(k), value);
  }
}

VstIntPtr VSTCALLBACK Lv2EditorUi::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                                void* /*ptr*/, float opt) {
  switch (opcode) {
    case audioMasterVersion:
      return kHostVersion;
    case audioMasterAutomate:
      // Before the UI took the record (inside the constructor) there is no
      // one to tell.
      if (effect && effect->user) static_cast<Lv2EditorUi*>(effect->user)->edited(index, opt);
      return 0;
    default:
      return 0;
  }
}
