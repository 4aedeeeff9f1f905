// Brakkum2's editor: one background picture with a grid of six voice columns
// and one row per parameter slot: film-strip knobs, and two-state switches in
// the filter-mode row. It owns the four bitmaps the controls draw with.
#pragma once

#include "GuiEditor.h"

class Drum2Editor : public GuiEditor {
 public:
  // Every control, for showChanges.
  static constexpr int kAllControls = -1;

  explicit Drum2Editor(AudioEffect* effect);
  // Frees the bitmaps; the GuiEditor destructor then deletes the controls.
  ~Drum2Editor() override;

  // Shows controls whose values have just changed (those of one parameter,
  // or kAllControls), from whatever thread the host changed them on. On
  // Windows the window's own thread draws them at once and another thread
  // has the window repaint them; the X11 build draws them at the next idle.
  void showChanges(int paramIndex);

 private:
  GuiBitmap backgroundBitmapOwned = nullptr;
  GuiBitmap switchBitmap = nullptr;
  GuiBitmap knobStripBitmap = nullptr;
  GuiBitmap knobMaskBitmap = nullptr;
};
