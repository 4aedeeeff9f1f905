// Trommex's editor: a grid of eight voice columns with one row per voice
// parameter, row captions on the left, column numbers on top and the title at
// the bottom, all drawn controls.
#pragma once

#include "GuiEditor.h"

class DrumEditor : public GuiEditor {
 public:
  explicit DrumEditor(GuiEditorModel& model);
  /// A new editor made with `model`; null without the memory.
  static GuiEditor* create(GuiEditorModel& model);
};
