// Where the toolkit's two kinds of editor differ: the first (drawn controls,
// Trommex) and the second (bitmap controls, Brakkum2) were built years apart
// and hosts have seen each behave its own way since. Each editor hands the
// toolkit one of the two values below; shared code asks the value, never
// which kind it is.
#pragma once

struct GuiEditorPolicy {
  // Windows: the window class is registered with the library's first
  // editor and released with its last (true), or registered on every open
  // and released on every close (false).
  bool classPerLibrary;
  // The window is painted as soon as it opens, before the window system
  // asks for it.
  bool paintOnOpen;
  // Painting and drawing are skipped while the editor is closed.
  bool drawOnlyWhileOpen;
  // The editor's background picture (when it has one) is painted instead
  // of the window colour.
  bool backgroundPicture;
  // A control may keep what lies under it instead of being erased before
  // it draws (GuiControl::erase).
  bool controlsMayKeepBackground;
  // The host's changes are shown at once (drawn on the window's thread,
  // repainted soon when they arrive on another); otherwise they show with
  // the next drawing the editor does for itself.
  bool showHostChanges;
};

// The first kind: drawn controls.
inline constexpr GuiEditorPolicy kDrawnEditor = {false, true, false, false, false, false};
// The second kind: bitmap controls over a background picture.
inline constexpr GuiEditorPolicy kBitmapEditor = {true, false, true, true, true, true};
