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

  // Opens the window on the calling thread, which is then the only one
  // that draws into it.
  bool open(void* parent) override;

  // Shows controls whose values have just changed (those of one parameter,
  // or kAllControls). On the window's own thread they are drawn at once;
  // from any other thread (a host automating from its audio thread) the
  // window is asked to repaint them, so GDI is only ever used on the
  // window's thread.
  void showChanges(int paramIndex);

 private:
  HBITMAP backgroundBitmapOwned = nullptr;
  HBITMAP switchBitmap = nullptr;
  HBITMAP knobStripBitmap = nullptr;
  HBITMAP knobMaskBitmap = nullptr;
  // The thread that opened (and owns) the window; read from any thread.
  DWORD windowThread = 0;
};
