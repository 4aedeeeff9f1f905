// The LV2 UI entry point of Brakkum2: its bitmap editor. No engine: the
// description and the editor only.
#include <lv2/ui/ui.h>

#include "Brakkum2Description.h"
#include "Drum2Editor.h"
#include "Lv2EditorUi.h"

const InstrumentBuild& Lv2EditorUi::plugin() {
  static const InstrumentBuild build = {brakkum2Description(), nullptr, Drum2Editor::create};
  return build;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const LV2UI_Descriptor descriptor = Lv2EditorUi::descriptor(brakkum2Description().uiUri);
  return index == 0 ? &descriptor : nullptr;
}
