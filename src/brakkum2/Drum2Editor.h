// Brakkum2's editor: one background picture with a grid of six voice columns
// and one row per parameter slot: film-strip knobs, and two-state switches in
// the filter-mode row. It owns the four bitmaps the controls draw with.
#pragma once

#include "GuiEditor.h"

class Drum2Editor : public GuiEditor {
 public:
  explicit Drum2Editor(GuiEditorModel& model);
  /// A new editor made with `model`; null without the memory.
  static GuiEditor* create(GuiEditorModel& model);
  // Frees the bitmaps; the GuiEditor destructor then deletes the controls.
  ~Drum2Editor() override;

 private:
  GuiBitmap backgroundBitmapOwned = nullptr;
  GuiBitmap switchBitmap = nullptr;
  GuiBitmap knobStripBitmap = nullptr;
  GuiBitmap knobMaskBitmap = nullptr;
};
