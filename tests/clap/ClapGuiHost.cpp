/*
 * Implements ClapGuiHost: the constructor fills a clap::Host whose getExtension hands out shared
 * static tables that find their own host again through hostData, then loads the library, inits its
 * entry and creates and inits the first plug-in, keeping its gui, params, timer and fd extensions.
 * setValue queues values in pending; pump delivers them through one 64-frame process call while
 * processing, or a params flush otherwise, then serves the requested main-thread callback,
 * readable fds, timers and a requested flush. Whatever the plug-in pushes back lands in sent via
 * outPush until takeEvents. inProcess is true only around the process call, and thread-check and
 * timer registration read it.
 */
#include "ClapGuiHost.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <poll.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

// Context for both lists pump builds: in is pending, out is sent; it lives on pump's stack, so the
// lists are valid only during calls pump makes.
struct EventList {
  std::vector<clap::ParamValueEvent>* in;
  std::vector<ClapGuiHost::Event>* out;
};

uint32_t inSize(const clap::InputEvents* list) {
  return static_cast<uint32_t>(static_cast<EventList*>(list->ctx)->in->size());
}

const clap::EventHeader* inGet(const clap::InputEvents* list, uint32_t index) {
  auto& events = *static_cast<EventList*>(list->ctx)->in;
  // Past the end gives null rather than an out-of-range read.
  return index < events.size() ? &events[index].header : nullptr;
}

// Keeps core-space param values and gesture begin/end only, gestures with value 0.0 so Event's ==
// can compare them; anything else is refused with false.
bool outPush(const clap::OutputEvents* list, const clap::EventHeader* event) {
  auto& sent = *static_cast<EventList*>(list->ctx)->out;
  if (!event || event->spaceId != clap::kCoreEventSpace) return false;
  if (event->type == clap::kParamValue) {
    const auto* value = reinterpret_cast<const clap::ParamValueEvent*>(event);
    sent.push_back({event->type, value->paramId, value->value});
  } else if (event->type == clap::kParamGestureBegin || event->type == clap::kParamGestureEnd) {
    sent.push_back({event->type, reinterpret_cast<const clap::ParamGestureEvent*>(event)->paramId, 0.0});
  } else {
    return false;
  }
  return true;
}

}  // namespace

ClapGuiHost::ClapGuiHost(const std::string& path, bool offerFd, bool offerTimer)
    : offerFd(offerFd), offerTimer(offerTimer) {
  // The magic and dispatcher make the bridge's AEffect usable by a VST 2.4 editor harness;
  // dispatch casts back to the bridge to find this host.
  bridge.effect.magic = kEffectMagic;
  bridge.effect.dispatcher = dispatch;
  bridge.host = this;

  host.clapVersion = clap::kVersion;
  host.hostData = this;
  host.name = "ClapGuiHost";
  // The chained assignment gives vendor, url and version the same empty string.
  host.vendor = host.url = host.version = "";
  host.getExtension = [](const clap::Host* h, const char* id) -> const void* {
    // These tables are statics shared by every ClapGuiHost; each callback reaches its own host
    // through of(h), so state stays per instance.
    static const clap::HostParams params = {[](const clap::Host*, uint32_t) {},
                                            [](const clap::Host*, clap::Id, uint32_t) {},
                                            [](const clap::Host* h) {
                                              ++of(h).flushRequests;
                                              of(h).flushWanted = true;
                                            }};
    // Everything runs on one thread, so main thread means outside the process call and audio
    // thread means inside it.
    static const clap::HostThreadCheck threads = {[](const clap::Host* h) { return !of(h).inProcess; },
                                                  [](const clap::Host* h) { return of(h).inProcess; }};
    static const clap::HostTimerSupport timer = {[](const clap::Host* h, uint32_t period, clap::Id* id) {
                                                   // Ids count up from nextTimer (7, then 8, ...), and
                                                   // only the last period asked for is kept.
                                                   if (!id || of(h).inProcess) return false;
                                                   *id = of(h).nextTimer++;
                                                   of(h).timers.push_back(*id);
                                                   of(h).timerPeriod = period;
                                                   return true;
                                                 },
                                                 [](const clap::Host* h, clap::Id id) {
                                                   auto& timers = of(h).timers;
                                                   const auto found = std::find(timers.begin(), timers.end(), id);
                                                   if (found == timers.end()) return false;
                                                   timers.erase(found);
                                                   return true;
                                                 }};
    static const clap::HostPosixFdSupport fd = {[](const clap::Host* h, int fd, uint32_t flags) {
                                                  // Only a non-negative fd with read interest is
                                                  // watched; the next entry refuses every modify.
                                                  if (fd < 0 || !(flags & clap::kFdRead)) return false;
                                                  of(h).fds.push_back(fd);
                                                  return true;
                                                },
                                                [](const clap::Host*, int, uint32_t) { return false; },
                                                [](const clap::Host* h, int fd) {
                                                  auto& fds = of(h).fds;
                                                  const auto found = std::find(fds.begin(), fds.end(), fd);
                                                  if (found == fds.end()) return false;
                                                  fds.erase(found);
                                                  return true;
                                                }};
    if (std::strcmp(id, clap::kExtParams) == 0) return &params;
    if (std::strcmp(id, clap::kExtThreadCheck) == 0) return &threads;
    // Returning null when not offered makes the plug-in see a host without that extension.
    if (std::strcmp(id, clap::kExtTimerSupport) == 0) return of(h).offerTimer ? &timer : nullptr;
    if (std::strcmp(id, clap::kExtPosixFdSupport) == 0) return of(h).offerFd ? &fd : nullptr;
    return nullptr;
  };
  host.requestRestart = host.requestProcess = [](const clap::Host*) {};
  // Only a flag: pump calls onMainThread on its next turn.
  host.requestCallback = [](const clap::Host* h) { of(h).callbackWanted = true; };

#ifdef _WIN32
  library = ::LoadLibraryA(path.c_str());
  // Each failure returns with plugin null, so loaded() is false; the destructor releases only what
  // was set.
  if (!library) return;
  entry = reinterpret_cast<const clap::PluginEntry*>(::GetProcAddress(static_cast<HMODULE>(library), "clap_entry"));
#else
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return;
  entry = static_cast<const clap::PluginEntry*>(dlsym(library, "clap_entry"));
#endif
  if (!entry || !entry->init(path.c_str())) {
    // Cleared so the destructor does not deinit an entry whose init failed.
    entry = nullptr;
    return;
  }
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  if (!factory || factory->getPluginCount(factory) < 1) return;
  const clap::Plugin* made = factory->createPlugin(factory, &host, factory->getPluginDescriptor(factory, 0)->id);
  if (!made) return;
  // A plug-in that fails init is destroyed here, so plugin never points at it.
  if (!made->init(made)) {
    made->destroy(made);
    return;
  }
  plugin = made;
  // Any extension may come back null; createGui and destroyGui check, while value, pump and
  // dispatch call through theirs, so those need the plug-in to provide them.
  guiExt = static_cast<const clap::PluginGui*>(plugin->getExtension(plugin, clap::kExtGui));
  params = static_cast<const clap::PluginParams*>(plugin->getExtension(plugin, clap::kExtParams));
  timerExt = static_cast<const clap::PluginTimerSupport*>(plugin->getExtension(plugin, clap::kExtTimerSupport));
  fdExt = static_cast<const clap::PluginPosixFdSupport*>(plugin->getExtension(plugin, clap::kExtPosixFdSupport));
}

ClapGuiHost::~ClapGuiHost() {
  if (plugin) {
    if (processing) plugin->stopProcessing(plugin);
    if (processing) plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  // The library is closed last, after every call into its code.
  if (entry) entry->deinit();
#ifdef _WIN32
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
#else
  if (library) dlclose(library);
#endif
}

bool ClapGuiHost::createGui(const char* api) {
  // false asks for an embedded, not floating, window.
  return guiExt && guiExt->create(plugin, api, false);
}

void ClapGuiHost::destroyGui() {
  if (guiExt) guiExt->destroy(plugin);
}

bool ClapGuiHost::startProcessing() {
  // A fixed 44100 Hz and at most 64 frames, matching the 64-frame blocks pump sends.
  if (!plugin->activate(plugin, 44100.0, 1, 64)) return false;
  processing = plugin->startProcessing(plugin);
  return processing;
}

void ClapGuiHost::setValue(clap::Id id, double value) {
  clap::ParamValueEvent event = {};
  event.header = {sizeof(event), 0, clap::kCoreEventSpace, clap::kParamValue, 0};
  event.paramId = id;
  event.noteId = -1;
  // -1 note id, port, channel and key address the whole parameter; time 0 puts it at the block's
  // start.
  event.portIndex = event.channel = event.key = -1;
  event.value = value;
  pending.push_back(event);
}

double ClapGuiHost::value(clap::Id id) const {
  // Stays -1 if getValue leaves it untouched.
  double v = -1.0;
  params->getValue(plugin, id, &v);
  return v;
}

void ClapGuiHost::pump(bool watchFds, bool tickTimers) {
  EventList lists = {&pending, &sent};
  const clap::InputEvents in = {&lists, inSize, inGet};
  const clap::OutputEvents out = {&lists, outPush};
  if (processing) {
    float left[64] = {}, right[64] = {};
    float* channels[2] = {left, right};
    clap::AudioBuffer output = {channels, nullptr, 2, 0, 0};
    // Fields in order: steady time -1, 64 frames, no transport, no audio inputs, one stereo
    // output, then the two lists.
    clap::Process block = {-1, 64, nullptr, nullptr, &output, 0, 1, &in, &out};
    // Set only for the call, so thread-check answers audio thread and timer registration is
    // refused inside it.
    inProcess = true;
    plugin->process(plugin, &block);
    inProcess = false;
  } else if (!pending.empty()) {
    params->flush(plugin, &in, &out);
  }
  // Cleared after delivery, so each value reaches the plug-in once.
  pending.clear();
  if (callbackWanted) {
    // Cleared before the callback, so a request made inside it waits for the next pump.
    callbackWanted = false;
    plugin->onMainThread(plugin);
  }
#ifndef _WIN32
  if (watchFds)
    for (const int fd : std::vector<int>(fds)) {
      pollfd watch = {fd, POLLIN, 0};
      // A zero timeout keeps pump from blocking; only fds with input waiting get a callback.
      if (poll(&watch, 1, 0) == 1 && (watch.revents & POLLIN)) {
        ++fdCallbacks;
        fdExt->onFd(plugin, fd, clap::kFdRead);
      }
    }
#else
  (void)watchFds;
#endif
  if (tickTimers)
    for (const clap::Id id : std::vector<clap::Id>(timers)) timerExt->onTimer(plugin, id);
  // While processing, the request stays pending; pending is already empty here, so the flush only
  // lets the plug-in push out.
  if (flushWanted && !processing) {
    flushWanted = false;
    params->flush(plugin, &in, &out);
  }
}

std::vector<ClapGuiHost::Event> ClapGuiHost::takeEvents() {
  std::vector<Event> taken;
  // The swap hands the events over and leaves sent empty.
  taken.swap(sent);
  return taken;
}

VstIntPtr ClapGuiHost::dispatch(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  // effect is Bridge's first member, so its address is the bridge's.
  Bridge& bridge = *reinterpret_cast<Bridge*>(effect);
  ClapGuiHost& self = *bridge.host;
  const clap::Plugin* plugin = self.plugin;
  switch (opcode) {
    case effEditGetRect: {
      uint32_t width = 0, height = 0;
      if (!ptr || !self.guiExt->getSize(plugin, &width, &height)) return 0;
      // ERect is top, left, bottom, right, so height goes to bottom and width to right.
      bridge.rect = {0, 0, static_cast<VstInt16>(height), static_cast<VstInt16>(width)};
      *static_cast<ERect**>(ptr) = &bridge.rect;
      return 1;
    }
    case effEditOpen: {
      clap::Window window = {};
      window.api = clap::kWindowApiX11;
      // The X11 window id arrives in ptr.
      window.x11 = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr));
      return self.guiExt->setParent(plugin, &window) && self.guiExt->show(plugin);
    }
    case effEditClose:
      return self.guiExt->hide(plugin);
    case effEditIdle:
      self.pump();
      return 1;
    default:
      return 0;
  }
}
