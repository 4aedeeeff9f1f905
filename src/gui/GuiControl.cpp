#include "GuiControl.h"

#include "AudioEffect.h"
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

void paintControl(GuiControl& control, HDC dc, COLORREF foreground, COLORREF background) {
  if (!control.isDirty()) return;
  if (!gui::kSecondGeneration || control.erase) {
    if (control.oval) {
      HPEN pen = ::CreatePen(PS_SOLID, 1, foreground);
      HBRUSH brush = ::CreateSolidBrush(background);
      HGDIOBJ oldPen = ::SelectObject(dc, pen);
      HGDIOBJ oldBrush = ::SelectObject(dc, brush);
      ::Ellipse(dc, control.x, control.y, control.x + control.width, control.y + control.height);
      ::SelectObject(dc, oldPen);
      ::SelectObject(dc, oldBrush);
      ::DeleteObject(brush);
      ::DeleteObject(pen);
    } else {
      HBRUSH brush = ::CreateSolidBrush(background);
      RECT area = {control.x, control.y, control.x + control.width, control.y + control.height};
      ::FillRect(dc, &area, brush);
      ::DeleteObject(brush);
    }
  }
  control.draw(dc, foreground, background);
  storeRelaxed(control.dirty, false);
}
