#include "GuiControl.h"

#include <atomic>

#include "AudioEffect.h"
#include "GuiCanvas.h"
#include "GuiConfig.h"
#include "GuiEditor.h"

GuiControl::GuiControl(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}

void GuiControl::bind(GuiEditor* owner, int index, bool automateChanges) {
  editor = owner;
  paramIndex = index;
  automate = automateChanges;
}

void GuiControl::reportValue(float reported) {
  if (editor) {
    AudioEffect* effect = editor->getEffect();
    if (automate)
      effect->setParameterAutomated(paramIndex, reported);
    else
      effect->setParameter(paramIndex, reported);
  }
  setDirty();
}

void paintControl(GuiControl& control, GuiDrawContext dc, GuiColour foreground, GuiColour background) {
  if (!std::atomic_ref<bool>(control.dirty).exchange(false, std::memory_order_relaxed)) return;
  if (!gui::kSecondGeneration || control.erase) {
    const int right = control.x + control.width, bottom = control.y + control.height;
    if (control.oval)
      GuiCanvas::ellipse(dc, control.x, control.y, right, bottom, foreground, background);
    else
      GuiCanvas::fillRect(dc, control.x, control.y, right, bottom, background);
  }
  control.draw(dc, foreground, background);
}
