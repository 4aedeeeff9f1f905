// A VST3 host's side of a plug-in view on X11, for the editor tests: the
// frame the view is given, the host's run loop (timers and watched file
// descriptors, run only when the test says so), and a parent window with
// real XTest input and pixels read back (the harness's X11EditorHost,
// whose editor calls this host turns into view calls: open -> attached,
// close -> removed, idle -> one turn of the run loop).
#pragma once

#include <memory>
#include <vector>

#include "Vst3ViewInterfaces.h"
#include "VstInterface.h"
#include "X11EditorHost.h"

class Vst3ViewHost final : public vst3::IPlugFrame, public vst3::IRunLoop {
 public:
  // What one turn of the run loop (each idle) calls.
  enum class Turn { timersAndEvents, timersOnly, eventsOnly, nothing };

  /// Takes the view (a reference of its own) and gives it this frame.
  explicit Vst3ViewHost(vst3::IPlugView* view);
  ~Vst3ViewHost();
  Vst3ViewHost(const Vst3ViewHost&) = delete;
  Vst3ViewHost& operator=(const Vst3ViewHost&) = delete;

  vst3::IPlugView* view() const { return plugView; }
  X11EditorHost& window() { return *editorWindow; }
  void setTurn(Turn turn) { turnKind = turn; }

  /// attached() with the parent window; one turn after it.
  bool attach() { return editorWindow->openEditor(); }
  /// removed().
  void remove() { editorWindow->closeEditor(); }
  /// Every registered timer once.
  void runTimers();
  /// Every handler whose descriptor is readable now (no waiting).
  void runEvents();

  int timerCount() const { return static_cast<int>(timers.size()); }
  int watchCount() const { return static_cast<int>(watches.size()); }
  vst3::uint64 timerInterval(int index) const { return timers[static_cast<size_t>(index)].milliseconds; }
  int watchedDescriptor(int index) const { return watches[static_cast<size_t>(index)].fd; }
  /// Runs each timer and event handler once even though nothing is
  /// pending, as a host's loop may: the calls must return.
  void runIdleHandlers();

  // FUnknown: the frame answers for the run loop too.
  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 VST3_API addRef() override { return 1; }
  vst3::uint32 VST3_API release() override { return 1; }
  // IPlugFrame: the view never asks for another size.
  vst3::tresult VST3_API resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;
  // IRunLoop
  vst3::tresult VST3_API registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
  vst3::tresult VST3_API unregisterEventHandler(vst3::IEventHandler* handler) override;
  vst3::tresult VST3_API registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
  vst3::tresult VST3_API unregisterTimer(vst3::ITimerHandler* handler) override;

  int resizeRequests = 0;

 private:
  static VstIntPtr VSTCALLBACK dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt);

  struct Timer {
    vst3::ITimerHandler* handler;
    vst3::uint64 milliseconds;
  };
  struct Watch {
    vst3::IEventHandler* handler;
    int fd;
  };

  vst3::IPlugView* plugView;
  AEffect shim = {};
  ERect rect = {};
  Turn turnKind = Turn::timersAndEvents;
  std::vector<Timer> timers;
  std::vector<Watch> watches;
  std::unique_ptr<X11EditorHost> editorWindow;
};
