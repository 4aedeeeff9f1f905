/*
 * Shared control plumbing: binding a control to its editor and parameter, sending user edits to
 * the editor's gesture handling, and erasing then drawing a dirty control. Edits go nowhere until
 * bind has given the control an editor.
 */
#include "GuiControl.h"

#include <atomic>

#include "GuiCanvas.h"
#include "GuiEditor.h"
#include "GuiEditorPolicy.h"

GuiControl::GuiControl(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}

void GuiControl::bind(GuiEditor* owner, int index, bool automateChanges) {
  editor = owner;
  paramIndex = index;
  automate = automateChanges;
}

void GuiControl::reportValue(float reported) {
  reportEdit(reported);
  setDirty();
}

void GuiControl::reportEdit(float reported) {
  if (editor) editor->reportEdit(paramIndex, reported, automate);
}

void paintControl(GuiControl& control, GuiDrawContext dc, GuiColour foreground, GuiColour background,
                  const GuiEditorPolicy& policy) {
  // The exchange reads and clears the flag in one step, so a setDirty from the parameter thread is
  // never lost: it either lands before this test or leaves the flag set for the next pass.
  if (!std::atomic_ref<bool>(control.dirty).exchange(false, std::memory_order_relaxed)) return;
  // With kDrawnEditor every control is erased; with kBitmapEditor only controls whose erase is
  // still true.
  if (!policy.controlsMayKeepBackground || control.erase) {
    const int right = control.x + control.width, bottom = control.y + control.height;
    if (control.oval)
      GuiCanvas::ellipse(dc, control.x, control.y, right, bottom, foreground, background);
    else
      GuiCanvas::fillRect(dc, control.x, control.y, right, bottom, background);
  }
  control.draw(dc, foreground, background);
}
