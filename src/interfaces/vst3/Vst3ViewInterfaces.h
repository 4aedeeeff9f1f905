// The editor's side of a VST3 plug-in: the plug-in view a host embeds in a
// window of its own, the frame the host gives the view, and on Linux the
// host's run loop with the timer and file-descriptor handlers a view
// registers there instead of running a thread.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  virtual tresult VST3_API isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult VST3_API attached(void* parent, FIDString type) = 0;
  virtual tresult VST3_API removed() = 0;
  virtual tresult VST3_API onWheel(float distance) = 0;
  virtual tresult VST3_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult VST3_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult VST3_API getSize(ViewRect* size) = 0;
  virtual tresult VST3_API onSize(ViewRect* newSize) = 0;
  virtual tresult VST3_API onFocus(TBool state) = 0;
  virtual tresult VST3_API setFrame(IPlugFrame* frame) = 0;
  virtual tresult VST3_API canResize() = 0;
  virtual tresult VST3_API checkSizeConstraint(ViewRect* rect) = 0;
  static constexpr Uid iid = Uid::make(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown {
 public:
  virtual tresult VST3_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
  static constexpr Uid iid = Uid::make(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

#if !defined(_WIN32)
using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
 public:
  virtual void VST3_API onFDIsSet(FileDescriptor fd) = 0;
  static constexpr Uid iid = Uid::make(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class ITimerHandler : public FUnknown {
 public:
  virtual void VST3_API onTimer() = 0;
  static constexpr Uid iid = Uid::make(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// The host's run loop, found through the frame's queryInterface.
class IRunLoop : public FUnknown {
 public:
  virtual tresult VST3_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult VST3_API unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult VST3_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult VST3_API unregisterTimer(ITimerHandler* handler) = 0;
  static constexpr Uid iid = Uid::make(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};
#endif

}  // namespace vst3
