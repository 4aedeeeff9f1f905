/*
 * Implements the VST3 plug-in view over a GuiEditor. create builds the view and its editor and
 * registers the view with the Vst3Plugin. attached opens the editor in the host's parent window
 * and, off Windows, hooks its idle to the host's run loop; removed and the destructor undo this
 * through detach. The view keeps its own reference count and holds one reference on the plugin,
 * taken in the constructor and dropped last in the destructor. Edits from the editor go to the
 * instrument, then to every open view, then to the host's component handler.
 */
#include "Vst3EditorView.h"

#include <cstring>
#include <new>

#include "GuiEditor.h"
#include "Vst3Plugin.h"

using namespace vst3;

Vst3EditorView* Vst3EditorView::create(Vst3Plugin& plugin) {
  const InstrumentBuild& build = plugin.instrumentBuild();
  // A build without an editor gets no view, and createView then returns null.
  if (!build.makeEditor) return nullptr;
  try {
    // A throwing new is caught by the outer handler and turned into null.
    auto* view = new Vst3EditorView(plugin);
    try {
      view->editor.reset(build.makeEditor(*view));
      if (view->editor) {
        // Current values are loaded before the host can attach. viewCreated registers the view so
        // that the plugin's changes reach it.
        view->editor->refreshControls();
        plugin.viewCreated(view);
        return view;
      }
    } catch (...) {
    }
    // The destructor runs viewGone, which erases nothing for a view never added, and releases the
    // plugin reference.
    delete view;
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

Vst3EditorView::Vst3EditorView(Vst3Plugin& plugin) : plugin(plugin) {
  plugin.addRef();
}

Vst3EditorView::~Vst3EditorView() {
  // detach unregisters from the run loop first, so no timer or fd callback reaches an editor being
  // destroyed.
  detach();
  // The editor goes before the instance it reads.
  editor.reset();
  plugin.viewGone(this);
  // This comes last, since release may delete the plugin the view still refers to.
  plugin.release();
}

tresult VST3_API Vst3EditorView::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  // FUnknown and IPlugView both answer with the IPlugView base, so identity queries return one
  // pointer.
  if (FUnknown::iid.matches(iid) || IPlugView::iid.matches(iid)) found = static_cast<IPlugView*>(this);
#if !defined(_WIN32)
  else if (ITimerHandler::iid.matches(iid))
    found = static_cast<ITimerHandler*>(this);
  else if (IEventHandler::iid.matches(iid))
    found = static_cast<IEventHandler*>(this);
#endif
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 VST3_API Vst3EditorView::addRef() {
  // fetch_add returns the old count, so adding 1 gives the new one: a count of 1 becomes 2 and
  // returns 2.
  return references.fetch_add(1) + 1;
}

uint32 VST3_API Vst3EditorView::release() {
  const uint32 left = references.fetch_sub(1) - 1;
  // The count starts at 1 from create, and the final release deletes the view.
  if (left == 0) delete this;
  return left;
}

tresult VST3_API Vst3EditorView::isPlatformTypeSupported(FIDString type) {
#if defined(_WIN32)
  const char* ours = kPlatformTypeHWND;
#else
  const char* ours = kPlatformTypeX11EmbedWindowID;
#endif
  // A null type gives kResultFalse without reaching strcmp.
  return type && std::strcmp(type, ours) == 0 ? kResultTrue : kResultFalse;
}

bool Vst3EditorView::isAttached() const {
  return editor && editor->isOpen();
}

tresult VST3_API Vst3EditorView::attached(void* parent, FIDString type) {
  if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
  // A second attached while the editor is open is refused, not reopened.
  if (isAttached()) return kResultFalse;
#if !defined(_WIN32)
  void* found = nullptr;
  // setFrame must come before attached. The run loop found here arrives with a reference, which
  // detach releases.
  if (!frame || frame->queryInterface(reinterpret_cast<const char*>(IRunLoop::iid.bytes), &found) != kResultOk ||
      !found)
    return kResultFalse;
  runLoop = static_cast<IRunLoop*>(found);
#endif
  // The values of now, not of when the view was made.
  editor->refreshControls();
  if (!editor->open(parent)) {
    // Releases the run loop taken above.
    detach();
    return kResultFalse;
  }
#if !defined(_WIN32)
  timerRegistered = runLoop->registerTimer(static_cast<ITimerHandler*>(this), kTimerMilliseconds) == kResultOk;
  const int fd = editor->eventSource();
  // An fd below zero means the editor has no event source, and the timer alone drives idle.
  eventsRegistered = fd >= 0 && runLoop->registerEventHandler(static_cast<IEventHandler*>(this), fd) == kResultOk;
  // Either registration keeps idle running; only when both fail is the editor closed again.
  if (!timerRegistered && !eventsRegistered) {
    detach();
    return kResultFalse;
  }
#endif
  return kResultOk;
}

void Vst3EditorView::detach() {
#if !defined(_WIN32)
  if (runLoop) {
    if (timerRegistered) runLoop->unregisterTimer(static_cast<ITimerHandler*>(this));
    if (eventsRegistered) runLoop->unregisterEventHandler(static_cast<IEventHandler*>(this));
    runLoop->release();
  }
  runLoop = nullptr;
  timerRegistered = false;
  eventsRegistered = false;
#endif
  // The editor closes last, once the run loop can no longer call idle.
  if (editor && editor->isOpen()) editor->close();
}

tresult VST3_API Vst3EditorView::removed() {
  // Removing a view that is not open reports kResultFalse and changes nothing.
  if (!isAttached()) return kResultFalse;
  detach();
  return kResultOk;
}

tresult VST3_API Vst3EditorView::onWheel(float /*distance*/) {
  // Wheel and key events are not taken here; kResultFalse leaves them to the host.
  return kResultFalse;
}

tresult VST3_API Vst3EditorView::onKeyDown(char16, int16, int16) {
  return kResultFalse;
}

tresult VST3_API Vst3EditorView::onKeyUp(char16, int16, int16) {
  return kResultFalse;
}

tresult VST3_API Vst3EditorView::getSize(ViewRect* size) {
  if (!size) return kInvalidArgument;
  *size = {0, 0, editor->getWidth(), editor->getHeight()};
  return kResultOk;
}

tresult VST3_API Vst3EditorView::onSize(ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  // Only the editor's exact size is accepted: a 640x400 request for a 600x400 editor gives
  // kResultFalse.
  const bool ours =
      newSize->right - newSize->left == editor->getWidth() && newSize->bottom - newSize->top == editor->getHeight();
  return ours ? kResultOk : kResultFalse;
}

tresult VST3_API Vst3EditorView::onFocus(TBool /*state*/) {
  return kResultOk;
}

tresult VST3_API Vst3EditorView::setFrame(IPlugFrame* newFrame) {
  // Not counted: the host keeps its frame alive while the view has it.
  frame = newFrame;
  return kResultOk;
}

tresult VST3_API Vst3EditorView::canResize() {
  return kResultFalse;
}

tresult VST3_API Vst3EditorView::checkSizeConstraint(ViewRect* rect) {
  if (!rect) return kInvalidArgument;
  // Any proposed rectangle keeps its top-left corner and takes the editor's width and height.
  rect->right = rect->left + editor->getWidth();
  rect->bottom = rect->top + editor->getHeight();
  return kResultTrue;
}

#if !defined(_WIN32)
void VST3_API Vst3EditorView::onTimer() {
  // The timer and the fd lead to the same idle, which is skipped once the editor is closed.
  if (isAttached()) editor->idle();
}

void VST3_API Vst3EditorView::onFDIsSet(FileDescriptor /*fd*/) {
  if (isAttached()) editor->idle();
}
#endif

void Vst3EditorView::hostChanged(int index, float value) {
  // The editor is not checked here because create deletes any view whose editor could not be made.
  editor->hostChanged(index, value);
}

void Vst3EditorView::hostReloaded() {
  editor->hostReloaded();
}

int Vst3EditorView::parameterCount() {
  return plugin.instrumentBuild().description.parameterCount();
}

float Vst3EditorView::parameterValue(int index) {
  return plugin.editedInstrument().getParameter(index);
}

std::string Vst3EditorView::parameterName(int index) {
  // An out-of-range index gives an empty name instead of reaching caption.
  if (index < 0 || index >= parameterCount()) return {};
  const char* name = plugin.instrumentBuild().description.caption(index);
  return name ? name : "";
}

void Vst3EditorView::beginEdit(int index) {
  // Without a component handler, before setComponentHandler or after terminate, the host hears
  // nothing of the edit.
  if (IComponentHandler* handler = plugin.componentHandler()) handler->beginEdit(static_cast<ParamID>(index));
}

void Vst3EditorView::performEdit(int index, float value, bool /*automate*/) {
  // As the VST 2.4 build's setParameterAutomated: the instrument first,
  // every open editor of the instance, then the host.
  plugin.editedInstrument().setParameter(index, value);
  plugin.showEdit(index, value);
  if (IComponentHandler* handler = plugin.componentHandler())
    handler->performEdit(static_cast<ParamID>(index), plugin.normalizedOf(index, value));
}

void Vst3EditorView::endEdit(int index) {
  if (IComponentHandler* handler = plugin.componentHandler()) handler->endEdit(static_cast<ParamID>(index));
}
