// A CLAP host with an editor, for the gui tests: loads a .clap library,
// makes its first plug-in and offers it params (request_flush), thread-check,
// timer-support and (unless told not to) posix-fd-support. Everything runs
// on the calling thread, the host's main thread; while "processing", each
// pump() also runs one process call there, as the audio thread would.
//
// pump() is the host's main loop turning once: the host's values reach the
// plug-in (in a flush, or the process call while processing), the
// main-thread callback it asked for, the fd
// callbacks of every watched fd with input waiting, the tick of every timer,
// and a flush when the plug-in asked for one. What the plug-in sends back
// (gestures and values) is collected in order.
//
// Windows (under Wine): no fd support; the library is loaded with
// LoadLibrary.
//
// editorEffect() lets the harness's X11EditorHost (parent window, XTest
// input, pixels) drive the gui: its open is set_parent then show, its close
// hide, its idle pump().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ClapInterface.h"
#include "VstInterface.h"

class ClapGuiHost {
 public:
  struct Event {
    uint16_t type;
    clap::Id paramId;
    double value;  // values only
    bool operator==(const Event&) const = default;
  };

  /// Offers timer-support unless `offerTimer` is false, posix-fd-support
  /// where `offerFd`.
  ClapGuiHost(const std::string& path, bool offerFd, bool offerTimer = true);
  ~ClapGuiHost();
  ClapGuiHost(const ClapGuiHost&) = delete;
  ClapGuiHost& operator=(const ClapGuiHost&) = delete;

  bool loaded() const { return plugin != nullptr; }
  const clap::PluginGui* gui() const { return guiExt; }
  bool createGui(const char* api = clap::kWindowApiX11);
  const clap::Plugin* instance() const { return plugin; }
  void destroyGui();
  /// Activates and starts processing: pump() processes a block from now on.
  bool startProcessing();

  /// The host sets parameter `id` (delivered at the next pump).
  void setValue(clap::Id id, double value);
  double value(clap::Id id) const;
  void pump(bool fds = true, bool timers = true);
  std::vector<Event> takeEvents();

  AEffect* editorEffect() { return &bridge.effect; }

  // What the plug-in asked of the host.
  int flushRequests = 0;
  std::vector<clap::Id> timers;
  uint32_t timerPeriod = 0;
  std::vector<int> fds;
  int fdCallbacks = 0;

 private:
  struct Bridge {
    AEffect effect;  // first: the dispatcher finds the bridge from it
    ClapGuiHost* host;
    ERect rect;
  };
  static ClapGuiHost& of(const clap::Host* host) { return *static_cast<ClapGuiHost*>(host->hostData); }
  static VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  void* library = nullptr;
  const clap::PluginEntry* entry = nullptr;
  clap::Host host{};
  const clap::Plugin* plugin = nullptr;
  const clap::PluginGui* guiExt = nullptr;
  const clap::PluginParams* params = nullptr;
  const clap::PluginTimerSupport* timerExt = nullptr;
  const clap::PluginPosixFdSupport* fdExt = nullptr;
  bool offerFd;
  bool offerTimer;
  bool callbackWanted = false;
  bool processing = false;
  bool inProcess = false;
  bool flushWanted = false;
  clap::Id nextTimer = 7;
  std::vector<clap::ParamValueEvent> pending;
  std::vector<Event> sent;
  Bridge bridge{};
};
