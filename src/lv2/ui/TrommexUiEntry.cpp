// The LV2 UI entry point of a Trommex build: the per-note build's editor
// answers for its plug-in, the fixed-note build's (TROMMEX_FIXED_NOTE=1)
// for its own.
#include <lv2/ui/ui.h>

#include "Lv2EditorUi.h"
#include "PluginUris.h"
#include "TrommexConfig.h"

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const Lv2EditorUi::Description description =
      trommex::kFixedNote ? Lv2EditorUi::describe(pluginuris::kTrommexFixedUi, pluginuris::kTrommexFixed)
                          : Lv2EditorUi::describe(pluginuris::kTrommexUi, pluginuris::kTrommex);
  return index == 0 ? &description.descriptor : nullptr;
}
