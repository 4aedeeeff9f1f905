#include "ClapGui.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "ClapPlugin.h"
#include "GuiEditor.h"

const char* ClapGui::api() {
#ifdef _WIN32
  return clap::kWindowApiWin32;
#else
  return clap::kWindowApiX11;
#endif
}

bool ClapGui::apiSupported(const char* name, bool isFloating) {
  return !isFloating && name && std::strcmp(name, api()) == 0;
}

ClapGui::ClapGui(ClapPlugin& plugin) : plugin(plugin) {}

std::unique_ptr<ClapGui> ClapGui::create(ClapPlugin& plugin) {
  if (!plugin.edition.build.makeEditor || !plugin.instrument) return nullptr;
#ifndef _WIN32
  // Nothing else would ever let the editor see its window's events.
  if (!plugin.hostTimer || !plugin.hostTimer->registerTimer) return nullptr;
#endif
  std::unique_ptr<ClapGui> gui(new (std::nothrow) ClapGui(plugin));
  if (!gui) return nullptr;
  try {
    gui->editor.reset(plugin.edition.build.makeEditor(*gui));
  } catch (...) {
    return nullptr;
  }
  if (!gui->editor) return nullptr;
  // The changes the host made before are in the instrument already.
  const size_t words = static_cast<size_t>(gui->parameterCount() + 31) / 32;
  for (size_t w = 0; w < words; ++w) plugin.hostChanges[w].store(0, std::memory_order_relaxed);
  plugin.hostReloadPending.store(false, std::memory_order_relaxed);
  gui->editor->refreshControls();
  plugin.expectMainThread("timer-support.register_timer");
  if (plugin.hostTimer && plugin.hostTimer->registerTimer &&
      !plugin.hostTimer->registerTimer(plugin.host, kTimerPeriodMs, &gui->timerId))
    gui->timerId = clap::kInvalidId;
#ifndef _WIN32
  if (gui->timerId == clap::kInvalidId) return nullptr;
#endif
  plugin.guiUntimed.store(gui->timerId == clap::kInvalidId, std::memory_order_relaxed);
  return gui;
}

ClapGui::~ClapGui() {
  plugin.guiUntimed.store(false, std::memory_order_relaxed);
  // The window first: closing it ends a drag's gesture through this model.
  closeWindow();
  editor.reset();
  if (timerId != clap::kInvalidId && plugin.hostTimer && plugin.hostTimer->unregisterTimer) {
    plugin.expectMainThread("timer-support.unregister_timer");
    plugin.hostTimer->unregisterTimer(plugin.host, timerId);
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
  void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(window.x11));
#endif
  if (!handle) return false;
  closeWindow();
  parent = handle;
  return openWindow();
}

bool ClapGui::show() {
  if (!parent) return false;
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
  if (fd >= 0) plugin.expectMainThread("posix-fd-support.register_fd");
  if (fd >= 0 && plugin.hostFd && plugin.hostFd->registerFd &&
      plugin.hostFd->registerFd(plugin.host, fd, clap::kFdRead | clap::kFdError))
    watchedFd = fd;
  return true;
}

void ClapGui::closeWindow() {
  if (watchedFd >= 0 && plugin.hostFd && plugin.hostFd->unregisterFd) {
    plugin.expectMainThread("posix-fd-support.unregister_fd");
    plugin.hostFd->unregisterFd(plugin.host, watchedFd);
  }
  watchedFd = -1;
  if (editor && editor->isOpen()) editor->close();
}

void ClapGui::showHostChanges() {
  if (plugin.hostReloadPending.exchange(false, std::memory_order_relaxed)) {
    const size_t words = static_cast<size_t>(parameterCount() + 31) / 32;
    for (size_t w = 0; w < words; ++w) plugin.hostChanges[w].store(0, std::memory_order_relaxed);
    editor->hostReloaded();
    return;
  }
  const int count = parameterCount();
  for (int first = 0; first < count; first += 32) {
    uint32_t bits = plugin.hostChanges[static_cast<size_t>(first / 32)].exchange(0, std::memory_order_relaxed);
    for (; bits; bits &= bits - 1) {
      const int index = first + std::countr_zero(bits);
      editor->hostChanged(index, plugin.instrument->getParameter(index));
    }
  }
}

void ClapGui::onTimer(clap::Id id) {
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
  return plugin.parameters.instrumentCount();
}

float ClapGui::parameterValue(int index) {
  return plugin.instrument->getParameter(index);
}

std::string ClapGui::parameterName(int index) {
  if (index < 0 || index >= parameterCount()) return {};
  const char* name = plugin.edition.description().caption(index);
  return name ? name : "";
}

void ClapGui::beginEdit(int /*index*/) {
  // The host hears of the gesture with its first automated value.
  hostEditing = false;
}

void ClapGui::performEdit(int index, float value, bool automate) {
  if (index < 0 || index >= parameterCount() || !std::isfinite(value)) return;
  // As the VST 2.4 editor's edit: the instrument takes it, the editor's
  // other controls of the parameter follow, the host hears of it.
  if (!plugin.instrument->setParameter(index, value)) return;
  editor->hostChanged(index, value);
  if (automate && !hostEditing) {
    send(clap::kParamGestureBegin, index, 0.0);
    hostEditing = true;
  }
  send(clap::kParamValue, index, plugin.parameters.toClap(index, value, plugin.instrument->choiceInUse(index)));
}

void ClapGui::endEdit(int index) {
  if (hostEditing) send(clap::kParamGestureEnd, index, 0.0);
  hostEditing = false;
}

void ClapGui::send(uint16_t type, int index, double value) {
  // Parameter k of the instrument has id k (ClapParameters).
  if (!plugin.edits.push({type, static_cast<clap::Id>(index), value})) {
    // The host has not taken the edits for a long while: it reads every
    // value again instead.
    plugin.rescanValues();
    return;
  }
  if (!plugin.processing.load(std::memory_order_relaxed) && plugin.hostParams && plugin.hostParams->requestFlush)
    plugin.hostParams->requestFlush(plugin.host);
}
