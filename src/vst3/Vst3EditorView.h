// The editor of a VST3 instance: the plug-in view a host embeds in a window
// of its own (createView("editor")), driving the instrument's own editor
// (GuiEditor) as its model over the instance.
//   - attached(parent, type): the editor opens as a child of the parent
//     (an X11 Window id, "X11EmbedWindowID", on Linux; an HWND on Windows).
//     On Linux the view asks the frame for the host's run loop and
//     registers a timer (kTimerMilliseconds) and the editor's display
//     connection there; each calls the editor's idle, which handles the
//     pending events without waiting and draws what changed. There is no
//     thread of our own, and no call blocks the run loop. Without a run
//     loop the editor would never see its input: attached fails.
//   - removed(): unregistered from the run loop, the editor closed.
//   - a fixed size: getSize is the editor's, onSize takes only that size.
//   - a user's edit: the instrument takes each value at once (as the VST
//     2.4 build's setParameter) and the host's component handler hears
//     beginEdit, performEdit with the stored 0..1 value (what a VST 2.4 host
//     hears as automation), endEdit. The filter choices, which VST 2.4 hosts
//     are not told of, are reported too: a VST3 host keeps its own copy of
//     every value.
//   - the host's changes (setParamNormalized, a state, a program) reach the
//     editor through hostChanged/hostReloaded; the next idle draws them.
// The view holds a reference to its instance; all its calls come on the
// host's UI thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "GuiEditorModel.h"
#include "Vst3ViewInterfaces.h"

class GuiEditor;
class Vst3Plugin;

class Vst3EditorView final : public vst3::IPlugView,
#if !defined(_WIN32)
                             public vst3::ITimerHandler,
                             public vst3::IEventHandler,
#endif
                             public GuiEditorModel {
 public:
  static constexpr vst3::uint64 kTimerMilliseconds = 30;

  /// A view of `plugin` with a new editor (reference count 1), or null
  /// when either cannot be made.
  static Vst3EditorView* create(Vst3Plugin& plugin);

  // FUnknown
  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 VST3_API addRef() override;
  vst3::uint32 VST3_API release() override;

  // IPlugView
  vst3::tresult VST3_API isPlatformTypeSupported(vst3::FIDString type) override;
  vst3::tresult VST3_API attached(void* parent, vst3::FIDString type) override;
  vst3::tresult VST3_API removed() override;
  vst3::tresult VST3_API onWheel(float distance) override;
  vst3::tresult VST3_API onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult VST3_API onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult VST3_API getSize(vst3::ViewRect* size) override;
  vst3::tresult VST3_API onSize(vst3::ViewRect* newSize) override;
  vst3::tresult VST3_API onFocus(vst3::TBool state) override;
  vst3::tresult VST3_API setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult VST3_API canResize() override;
  vst3::tresult VST3_API checkSizeConstraint(vst3::ViewRect* rect) override;

#if !defined(_WIN32)
  // ITimerHandler, IEventHandler: the editor's idle.
  void VST3_API onTimer() override;
  void VST3_API onFDIsSet(vst3::FileDescriptor fd) override;
#endif

  // The host's changes, from the instance.
  void hostChanged(int index, float value);
  void hostReloaded();

  // GuiEditorModel
  int parameterCount() override;
  float parameterValue(int index) override;
  std::string parameterName(int index) override;
  void beginEdit(int index) override;
  void performEdit(int index, float value, bool automate) override;
  void endEdit(int index) override;

 private:
  explicit Vst3EditorView(Vst3Plugin& plugin);
  ~Vst3EditorView();
  bool isAttached() const;
  void detach();

  Vst3Plugin& plugin;
  std::atomic<vst3::uint32> references{1};
  std::unique_ptr<GuiEditor> editor;
  vst3::IPlugFrame* frame = nullptr;
#if !defined(_WIN32)
  vst3::IRunLoop* runLoop = nullptr;
  bool timerRegistered = false;
  bool eventsRegistered = false;
#endif
};
