/*
 * Forwards each AEffEditor call from the host to the owned GuiEditor, and answers the editor's
 * model questions from the AudioEffectX. Every forwarding call checks for a null editor. An
 * adapter without one answers open with false, getRect from the base class, and the remaining host
 * calls do nothing.
 */
#include "Vst2EditorAdapter.h"

#include "AudioEffectX.h"
#include "GuiEditor.h"

Vst2EditorAdapter::Vst2EditorAdapter(AudioEffectX* effect) : AEffEditor(effect), plugin(effect) {}

Vst2EditorAdapter::~Vst2EditorAdapter() {
  // The window is closed before the editor object that drew it is deleted.
  if (editor && editor->isOpen()) editor->close();
  delete editor;
}

void Vst2EditorAdapter::setEditor(GuiEditor* owned) {
  // Handing over the current editor again must not delete it.
  if (owned == editor) return;
  delete editor;
  editor = owned;
}

void Vst2EditorAdapter::hostChanged(int index, float value) {
  if (editor) editor->hostChanged(index, value);
}

void Vst2EditorAdapter::hostReloaded() {
  if (editor) editor->hostReloaded();
}

void Vst2EditorAdapter::refreshControls() {
  if (editor) editor->refreshControls();
}

bool Vst2EditorAdapter::getRect(ERect** out) {
  if (!editor) return AEffEditor::getRect(out);
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(editor->getHeight());
  // The rectangle is a member, so the pointer handed to the host stays valid after the call
  // returns.
  rect.right = static_cast<VstInt16>(editor->getWidth());
  *out = &rect;
  return true;
}

bool Vst2EditorAdapter::open(void* ptr) {
  if (!editor) return false;
  systemWindow = ptr;
  if (!editor->open(ptr)) {
    // Cleared when open fails, so systemWindow is non-null only while a window was opened.
    systemWindow = nullptr;
    return false;
  }
  return true;
}

void Vst2EditorAdapter::close() {
  if (editor) editor->close();
  systemWindow = nullptr;
}

bool Vst2EditorAdapter::isOpen() {
  return editor && editor->isOpen();
}

void Vst2EditorAdapter::idle() {
  if (editor) editor->idle();
}

int Vst2EditorAdapter::parameterCount() {
  return plugin->getAeffect()->numParams;
}

float Vst2EditorAdapter::parameterValue(int index) {
  return plugin->getParameter(index);
}

std::string Vst2EditorAdapter::parameterName(int index) {
  // Names are at most 8 characters; the rest of the buffer is room to spare.
  char name[256] = {};
  plugin->getParameterName(index, name);
  // Forces a terminator whatever getParameterName wrote.
  name[sizeof(name) - 1] = 0;
  return name;
}

void Vst2EditorAdapter::beginEdit(int /*index*/) {}

void Vst2EditorAdapter::performEdit(int index, float value, bool automate) {
  if (automate)
    plugin->setParameterAutomated(index, value);
  else
    plugin->setParameter(index, value);
}

void Vst2EditorAdapter::endEdit(int /*index*/) {}
