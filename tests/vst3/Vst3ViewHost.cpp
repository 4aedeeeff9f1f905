/*
 * Lets an X11 editor window written for a VST2-style effect show a VST3 view, through a shim
 * AEffect whose dispatcher forwards the editor opcodes to the IPlugView. The same object serves as
 * the view's IPlugFrame and IRunLoop. It keeps lists of timers and file-descriptor watches, and
 * the idle opcode runs them in an order and selection set by turnKind. Construction takes a
 * reference on the view and sets this object as its frame; destruction closes the window first and
 * only then clears the frame and releases the view.
 */
#include "Vst3ViewHost.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>

using namespace vst3;

// The shim's user pointer lets the static dispatch find this object, and the window is created
// only once the shim is filled in.
Vst3ViewHost::Vst3ViewHost(IPlugView* view) : plugView(view) {
  plugView->addRef();
  plugView->setFrame(this);
  shim.magic = kEffectMagic;
  shim.dispatcher = dispatch;
  shim.user = this;
  editorWindow = std::make_unique<X11EditorHost>(&shim);
}

Vst3ViewHost::~Vst3ViewHost() {
  // The window's host removes the view if it is still attached.
  editorWindow.reset();
  // Done after the window is gone, so the frame is still set while the view is removed; the
  // release balances the constructor's addRef.
  plugView->setFrame(nullptr);
  plugView->release();
}

VstIntPtr VSTCALLBACK Vst3ViewHost::dispatch(AEffect* effect, VstInt32 opcode, VstInt32 /*index*/, VstIntPtr /*value*/,
                                             void* ptr, float /*opt*/) {
  auto* host = static_cast<Vst3ViewHost*>(effect->user);
  IPlugView* view = host->plugView;
  switch (opcode) {
    case effEditGetRect: {
      ViewRect size = {};
      if (view->getSize(&size) != kResultOk) return 0;
      // Coordinates are narrowed to VstInt16 and kept in the host's own rect, so the pointer
      // handed back stays valid after the call returns.
      host->rect = {static_cast<VstInt16>(size.top), static_cast<VstInt16>(size.left),
                    static_cast<VstInt16>(size.bottom), static_cast<VstInt16>(size.right)};
      *static_cast<ERect**>(ptr) = &host->rect;
      return 1;
    }
    case effEditOpen:
      return view->attached(ptr, kPlatformTypeX11EmbedWindowID) == kResultOk ? 1 : 0;
    case effEditClose:
      return view->removed() == kResultOk ? 1 : 0;
    case effEditIdle:
      // When both are enabled, events run before timers.
      if (host->turnKind == Turn::timersAndEvents || host->turnKind == Turn::eventsOnly) host->runEvents();
      if (host->turnKind == Turn::timersAndEvents || host->turnKind == Turn::timersOnly) host->runTimers();
      return 1;
    default:
      return 0;
  }
}

void Vst3ViewHost::runTimers() {
  // A copy: a handler may unregister itself.
  const std::vector<Timer> now = timers;
  for (const Timer& timer : now) timer.handler->onTimer();
}

void Vst3ViewHost::runEvents() {
  // Copied as the timers are, since a handler may unregister during the loop.
  const std::vector<Watch> now = watches;
  for (const Watch& watch : now) {
    pollfd fd = {watch.fd, POLLIN, 0};
    // A zero timeout makes the poll a check rather than a wait, and only readable descriptors get
    // a call.
    if (::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN)) watch.handler->onFDIsSet(watch.fd);
  }
}

void Vst3ViewHost::runIdleHandlers() {
  const std::vector<Watch> now = watches;
  // Calls every watched handler whether its descriptor is ready or not, then runs the timers.
  for (const Watch& watch : now) watch.handler->onFDIsSet(watch.fd);
  runTimers();
}

tresult VST3_API Vst3ViewHost::queryInterface(const TUID iid, void** obj) {
  if (FUnknown::iid.matches(iid) || IPlugFrame::iid.matches(iid)) {
    *obj = static_cast<IPlugFrame*>(this);
  } else if (IRunLoop::iid.matches(iid)) {
    *obj = static_cast<IRunLoop*>(this);
  } else {
    *obj = nullptr;
    return kNoInterface;
  }
  return kResultOk;
}

tresult VST3_API Vst3ViewHost::resizeView(IPlugView* /*view*/, ViewRect* /*newSize*/) {
  // Each request is counted and refused, so the view keeps its size.
  ++resizeRequests;
  return kResultFalse;
}

tresult VST3_API Vst3ViewHost::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
  if (!handler || fd < 0) return kInvalidArgument;
  watches.push_back({handler, fd});
  return kResultOk;
}

tresult VST3_API Vst3ViewHost::unregisterEventHandler(IEventHandler* handler) {
  const auto before = watches.size();
  // Removes every entry for that handler; if none was found the result is kInvalidArgument.
  std::erase_if(watches, [&](const Watch& w) { return w.handler == handler; });
  return watches.size() < before ? kResultOk : kInvalidArgument;
}

tresult VST3_API Vst3ViewHost::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
  // A zero interval is refused; the interval is stored, but runTimers calls every timer on each
  // turn.
  if (!handler || milliseconds == 0) return kInvalidArgument;
  timers.push_back({handler, milliseconds});
  return kResultOk;
}

tresult VST3_API Vst3ViewHost::unregisterTimer(ITimerHandler* handler) {
  const auto before = timers.size();
  std::erase_if(timers, [&](const Timer& t) { return t.handler == handler; });
  return timers.size() < before ? kResultOk : kInvalidArgument;
}
