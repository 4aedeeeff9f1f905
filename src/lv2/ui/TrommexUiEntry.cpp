// The LV2 UI entry point of a Trommex build: the per-note build's editor
// answers for its plug-in, the fixed-note build's (TROMMEX_FIXED_NOTE=1)
// for its own. No engine: the description and the editor only.
#include <lv2/ui/ui.h>

#include "DrumEditor.h"
#include "Lv2EditorUi.h"
#include "TrommexDescription.h"

const InstrumentBuild& Lv2EditorUi::plugin() {
  static const InstrumentBuild build = {builtTrommexDescription(), nullptr, DrumEditor::create};
  return build;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const LV2UI_Descriptor descriptor = Lv2EditorUi::descriptor(builtTrommexDescription().uiUri);
  return index == 0 ? &descriptor : nullptr;
}
