// The editor of one CLAP plug-in instance (the gui extension): the
// instrument's own format-free editor (GuiEditor) embedded in the host's
// window, X11 on Linux, a child window on Windows, fixed in size, never
// floating, and the editor's model (GuiEditorModel) over the plug-in.
//
// Life: create makes the editor, set_parent opens its window inside the
// host's (shown from then on), hide closes the window and show opens it
// again in the same parent, destroy closes and deletes it.
//
// Linux: the editor runs on the host's main thread only, inside the host's
// callbacks, never on a thread of ours. The host's timer-support ticks it
// every kTimerPeriodMs (required: without it create fails); each tick shows
// the host's changes and handles the window's events. Where the host has
// posix-fd-support, the window's display connection is watched too, so
// input is handled as it arrives rather than at the next tick.
//
// A user's edit is applied to the instrument at once (as the VST 2.4
// editor applies it) and goes to the host as the events a CLAP host
// expects, queued for the next process or flush call (EditorChannel):
//   beginEdit        -> nothing yet
//   performEdit      -> gesture begin (before the first value of an
//                       automated edit), then the value; a filter choice
//                       (not automated) as a value without a gesture
//   endEdit          -> gesture end (after an automated edit)
// While the host is not processing, each edit asks it for a flush.
//
// The host's changes arrive in process or flush (any thread): the plug-in
// marks them in the editor channel (EditorChannel), and the next tick hands
// them to the editor (GuiEditor::hostChanged) on the main thread.
// Windows, where the host may offer no timer (the window's messages arrive
// by themselves): each change asks the host for a main-thread callback,
// which shows it.
#pragma once

#include <memory>
#include <string>

#include "ClapInterface.h"
#include "GuiEditorModel.h"

class ClapPlugin;
class EditorChannel;
class GuiEditor;
class Instrument;

class ClapGui final : public GuiEditorModel {
 public:
  static constexpr uint32_t kTimerPeriodMs = 30;

  /// The window system of this build ("x11" or "win32"), embedded only.
  static const char* api();
  static bool apiSupported(const char* api, bool isFloating);

  /// A new editor for `plugin`; null when it cannot be made or the host
  /// does not tick it (Linux without timer-support).
  static std::unique_ptr<ClapGui> create(ClapPlugin& plugin);
  ~ClapGui();
  ClapGui(const ClapGui&) = delete;
  ClapGui& operator=(const ClapGui&) = delete;

  uint32_t width() const;
  uint32_t height() const;
  /// Opens the window inside `window` (the host's, of our API).
  bool setParent(const clap::Window& window);
  bool show();
  bool hide();

  /// The host's timer: shows the host's changes, handles the window.
  void onTimer(clap::Id timerId);
  /// The host's fd watch: the window's events arrived.
  void onFd(int fd);
  /// The host replaced every value (state loaded, main thread).
  void reloaded();
  /// The host's changes since the last call, to the editor (main thread).
  void showHostChanges();

  // GuiEditorModel
  int parameterCount() override;
  float parameterValue(int index) override;
  std::string parameterName(int index) override;
  void beginEdit(int index) override;
  void performEdit(int index, float value, bool automate) override;
  void endEdit(int index) override;

 private:
  explicit ClapGui(ClapPlugin& plugin);
  bool openWindow();
  void closeWindow();

  ClapPlugin& plugin;
  Instrument& instrument;
  EditorChannel& channel;
  std::unique_ptr<GuiEditor> editor;
  void* parent = nullptr;
  clap::Id timerId = clap::kInvalidId;
  int watchedFd = -1;
  // Whether the gesture in progress told the host its begin.
  bool hostEditing = false;
};
