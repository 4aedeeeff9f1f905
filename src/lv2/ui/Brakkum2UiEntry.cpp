// The LV2 UI entry point of Brakkum2: its bitmap editor.
#include <lv2/ui/ui.h>

#include "Lv2EditorUi.h"
#include "PluginUris.h"

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const Lv2EditorUi::Description description =
      Lv2EditorUi::describe(pluginuris::kBrakkum2Ui, pluginuris::kBrakkum2);
  return index == 0 ? &description.descriptor : nullptr;
}
