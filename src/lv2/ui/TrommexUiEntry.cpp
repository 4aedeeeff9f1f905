// The LV2 UI entry point of a Trommex build: the per-note build's editor
// answers for its plug-in, the fixed-note build's (TROMMEX_FIXED_NOTE=1)
// for its own.
#include <lv2/ui/ui.h>

#include "DrumDefaults.h"
#include "DrumEditor.h"
#include "DrumSlots.h"
#include "Lv2EditorUi.h"
#include "PluginUris.h"
#include "TrommexConfig.h"

const Lv2EditorUi::Plugin& Lv2EditorUi::plugin() {
  using namespace trommex;
  static const Plugin trommexPlugin = {kFixedNote ? pluginuris::kTrommexFixed : pluginuris::kTrommex, kNumParams,
                                       kDefaultParams, [](int index) { return kShortNames[index % kSlotsPerVoice]; },
                                       [](GuiEditorModel& model) -> GuiEditor* { return new DrumEditor(model); }};
  return trommexPlugin;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const LV2UI_Descriptor descriptor =
      Lv2EditorUi::descriptor(trommex::kFixedNote ? pluginuris::kTrommexFixedUi : pluginuris::kTrommexUi);
  return index == 0 ? &descriptor : nullptr;
}
