/*
 * Ties one GuiEditor to a ClapPlugin. Create builds the editor, refreshes it from the instrument
 * and registers a host timer. SetParent and show open the window, and may add a host fd watch on
 * the editor's event source. Hide and the destructor close the window and drop the fd watch. Timer
 * ticks pass the host's changes from the editor channel to the editor. The model methods apply the
 * user's edits to the instrument and queue begin, value and end events for the host through the
 * plug-in.
 */
#include "ClapGui.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "ClapPlugin.h"
#include "EditorChannel.h"
#include "GuiEditor.h"
#include "Instrument.h"

const char* ClapGui::api() {
#ifdef _WIN32
  return clap::kWindowApiWin32;
#else
  return clap::kWindowApiX11;
#endif
}

bool ClapGui::apiSupported(const char* name, bool isFloating) {
  // Only embedding in this build's own window system is accepted, e.g. "win32" on Windows and
  // never a floating window.
  return !isFloating && name && std::strcmp(name, api()) == 0;
}

ClapGui::ClapGui(ClapPlugin& plugin)
    : plugin(plugin), instrument(*plugin.getInstrument()), channel(plugin.editorChannel()) {}

std::unique_ptr<ClapGui> ClapGui::create(ClapPlugin& plugin) {
  const InstrumentBuild& build = plugin.clapEdition().build;
  // An instrument without an editor factory gets no gui at all.
  if (!build.makeEditor || !plugin.getInstrument()) return nullptr;
  const clap::HostTimerSupport* timer = plugin.timerSupport();
#ifndef _WIN32
  // Nothing else would ever let the editor see its window's events.
  if (!timer || !timer->registerTimer) return nullptr;
#endif
  std::unique_ptr<ClapGui> gui(new (std::nothrow) ClapGui(plugin));
  if (!gui) return nullptr;
  try {
    gui->editor.reset(build.makeEditor(*gui));
  } catch (...) {
    return nullptr;
  }
  if (!gui->editor) return nullptr;
  // The changes the host made before are in the instrument already.
  gui->channel.forget();
  gui->editor->refreshControls();
  plugin.expectMainThread("timer-support.register_timer");
  // A failed registration leaves timerId invalid, which on Windows is tolerated and on other
  // systems makes create fail below.
  if (timer && timer->registerTimer && !timer->registerTimer(plugin.clapHost(), kTimerPeriodMs, &gui->timerId))
    gui->timerId = clap::kInvalidId;
#ifndef _WIN32
  if (gui->timerId == clap::kInvalidId) return nullptr;
#endif
  // The flag is true exactly when no timer ticks this editor.
  plugin.setEditorUntimed(gui->timerId == clap::kInvalidId);
  return gui;
}

ClapGui::~ClapGui() {
  plugin.setEditorUntimed(false);
  // The window first: closing it ends a drag's gesture through this model.
  closeWindow();
  editor.reset();
  const clap::HostTimerSupport* timer = plugin.timerSupport();
  if (timerId != clap::kInvalidId && timer && timer->unregisterTimer) {
    plugin.expectMainThread("timer-support.unregister_timer");
    timer->unregisterTimer(plugin.clapHost(), timerId);
  }
}

uint32_t ClapGui::width() const {
  return static_cast<uint32_t>(editor->getWidth());
}

uint32_t ClapGui::height() const {
  return static_cast<uint32_t>(editor->getHeight());
}

bool ClapGui::setParent(const clap::Window& window) {
  if (!window.api || std::strcmp(window.api, api()) != 0) return false;
#ifdef _WIN32
  void* handle = window.win32;
#else
  // An X11 window id is an integer; it is carried as a pointer so both systems share parent, and a
  // zero id fails the check below.
  void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(window.x11));
#endif
  if (!handle) return false;
  // A window already open in an earlier parent is closed, and its fd is unwatched, before the new
  // parent is taken.
  closeWindow();
  parent = handle;
  return openWindow();
}

bool ClapGui::show() {
  if (!parent) return false;
  // Before any setParent, show fails. An editor that is already open counts as shown.
  return editor->isOpen() || openWindow();
}

bool ClapGui::hide() {
  // The window goes; the editor's values stay with the plug-in.
  closeWindow();
  return true;
}

bool ClapGui::openWindow() {
  if (!editor->open(parent)) return false;
  const int fd = editor->eventSource();
  const clap::HostPosixFdSupport* fds = plugin.fdSupport();
  if (fd >= 0) plugin.expectMainThread("posix-fd-support.register_fd");
  // The fd is watched only when the editor offers one and the host accepts it; otherwise input
  // waits for the next timer tick.
  if (fd >= 0 && fds && fds->registerFd && fds->registerFd(plugin.clapHost(), fd, clap::kFdRead | clap::kFdError))
    watchedFd = fd;
  return true;
}

void ClapGui::closeWindow() {
  const clap::HostPosixFdSupport* fds = plugin.fdSupport();
  if (watchedFd >= 0 && fds && fds->unregisterFd) {
    plugin.expectMainThread("posix-fd-support.unregister_fd");
    fds->unregisterFd(plugin.clapHost(), watchedFd);
  }
  // Reset even when nothing was unregistered, so a later close never unregisters a stale
  // descriptor.
  watchedFd = -1;
  if (editor && editor->isOpen()) editor->close();
}

void ClapGui::showHostChanges() {
  channel.take([this] { editor->hostReloaded(); },
               [this](int index) { editor->hostChanged(index, instrument.getParameter(index)); });
}

void ClapGui::onTimer(clap::Id id) {
  // Ticks of timers that are not this editor's are ignored.
  if (id != timerId) return;
  showHostChanges();
  if (editor->isOpen()) editor->idle();
}

void ClapGui::onFd(int fd) {
  if (fd == watchedFd && editor->isOpen()) editor->idle();
}

void ClapGui::reloaded() {
  editor->hostReloaded();
}

int ClapGui::parameterCount() {
  return plugin.clapEdition().description().parameterCount();
}

float ClapGui::parameterValue(int index) {
  return instrument.getParameter(index);
}

std::string ClapGui::parameterName(int index) {
  // Out-of-range indices and null captions both yield an empty name.
  if (index < 0 || index >= parameterCount()) return {};
  const char* name = plugin.clapEdition().description().caption(index);
  return name ? name : "";
}

void ClapGui::beginEdit(int /*index*/) {
  // The host hears of the gesture with its first automated value.
  hostEditing = false;
}

void ClapGui::performEdit(int index, float value, bool automate) {
  // NaN, infinities and edits the instrument refuses change nothing and send nothing.
  if (index < 0 || index >= parameterCount() || !std::isfinite(value)) return;
  // As the VST 2.4 editor's edit: the instrument takes it, the editor's
  // other controls of the parameter follow, the host hears of it.
  if (!instrument.setParameter(index, value)) return;
  editor->hostChanged(index, value);
  // Only the first automated value after beginEdit sends a gesture begin. An edit that is not
  // automated sends its value with no gesture.
  if (automate && !hostEditing) {
    plugin.sendEdit({EditorChannel::EditKind::kBegin, index, 0.0});
    hostEditing = true;
  }
  // The host gets plugin.clapValueOf(index) as read after the instrument took the edit, not the
  // editor's float.
  plugin.sendEdit({EditorChannel::EditKind::kValue, index, plugin.clapValueOf(index)});
}

void ClapGui::endEdit(int index) {
  // An end goes out only after a begin did, so the host never sees an unmatched gesture end.
  if (hostEditing) plugin.sendEdit({EditorChannel::EditKind::kEnd, index, 0.0});
  hostEditing = false;
}
