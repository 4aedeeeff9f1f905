// The LV2 UI entry point of Brakkum2: its bitmap editor.
#include <lv2/ui/ui.h>

#include "Brakkum2Config.h"
#include "Drum2Editor.h"
#include "Drum2Slots.h"
#include "FactoryPrograms.h"
#include "Lv2EditorUi.h"
#include "PluginUris.h"

const Lv2EditorUi::Plugin& Lv2EditorUi::plugin() {
  using namespace brakkum2;
  // A new instance starts on the first factory program.
  static const Plugin brakkum2Plugin = {pluginuris::kBrakkum2, kNumParams, kFactoryPrograms[0].values,
                                        [](int /*index*/) { return kHostParameterName; },
                                        [](GuiEditorModel& model) -> GuiEditor* { return new Drum2Editor(model); }};
  return brakkum2Plugin;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const LV2UI_Descriptor descriptor = Lv2EditorUi::descriptor(pluginuris::kBrakkum2Ui);
  return index == 0 ? &descriptor : nullptr;
}
