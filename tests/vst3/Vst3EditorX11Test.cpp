// The VST3 edition's editor on X11, through its plug-in view in a host of
// our own (Vst3ViewHost: frame, run loop, parent window, XTest input),
// held to the VST 2.4 editor of the same plug-in opened beside it through
// the harness: the same pixels for the same values, a drag reported to the
// VST3 host as beginEdit, performEdit with the values a VST 2.4 host hears
// as automation, endEdit; the host's values drawn at the next timer tick;
// removed and attached again; two views at once; nothing that runs a
// thread or waits inside the run loop.
#include <dirent.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Vst3HostObjects.h"
#include "Vst3Instrument.h"
#include "Vst3ViewHost.h"
#include "X11EditorSession.h"

namespace {

using vst3host::EditCall;

struct Plugin {
  const char* name;
  const char* vst2;
  const char* bundle;
  int x, y;   // a knob or value box to drag
  int index;  // its parameter
};
const Plugin kPlugins[] = {{"Trommex", TROMMEX_VST, TROMMEX_VST3, 85, 35, 0},
                           {"TrommexFixed", TROMMEX_FIXED_VST, TROMMEX_FIXED_VST3, 85, 35, 0},
                           {"Brakkum2", BRAKKUM2_VST, BRAKKUM2_VST3, 103, 41, 0}};

void PrintTo(const Plugin& plugin, std::ostream* out) {
  *out << plugin.name;
}

// Threads of this process.
int threadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
  }
  return count;
}

// One VST3 instance with a view in a host window.
struct Vst3Side {
  explicit Vst3Side(const Plugin& plugin) {
    std::string error;
    loaded = instrument.load(plugin.bundle, 44100.0, 512, error);
    EXPECT_TRUE(loaded) << error;
    if (!loaded) return;
    vst3::IPlugView* view = instrument.controller()->createView("editor");
    EXPECT_NE(view, nullptr);
    if (!view) return;
    host = std::make_unique<Vst3ViewHost>(view);
    view->release();  // the host holds its own reference
  }
  bool ready() const { return host && host->window().connected(); }
  vst3::IEditController& controller() { return *instrument.controller(); }
  X11EditorHost::Pixels pixels() { return host->window().pixels(); }

  Vst3Instrument instrument;
  bool loaded = false;
  std::unique_ptr<Vst3ViewHost> host;
};

class Vst3EditorX11Test : public ::testing::TestWithParam<Plugin> {};

TEST_P(Vst3EditorX11Test, ViewIsAFixedSizeX11ChildThatNeedsTheRunLoop) {
  Vst3Side side(GetParam());
  ASSERT_TRUE(side.loaded);
  EXPECT_EQ(side.controller().createView("other"), nullptr);
  EXPECT_EQ(side.controller().createView(nullptr), nullptr);

  vst3::IPlugView* view = side.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID), vst3::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(vst3::kPlatformTypeHWND), vst3::kResultFalse);
  EXPECT_EQ(view->canResize(), vst3::kResultFalse);
  // Without a frame there is no run loop to drive it: no window at all.
  EXPECT_NE(view->attached(reinterpret_cast<void*>(1), vst3::kPlatformTypeX11EmbedWindowID), vst3::kResultOk);
  EXPECT_NE(view->attached(reinterpret_cast<void*>(1), vst3::kPlatformTypeHWND), vst3::kResultOk);
  EXPECT_NE(view->removed(), vst3::kResultOk);
  view->release();

  X11EditorSession vst2(GetParam().vst2);
  ASSERT_TRUE(vst2.ready());
  ASSERT_TRUE(side.ready());
  vst3::IPlugView& shown = *side.host->view();
  vst3::ViewRect size = {};
  ASSERT_EQ(shown.getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.right - size.left, vst2.editor().width());
  EXPECT_EQ(size.bottom - size.top, vst2.editor().height());
  vst3::ViewRect same = {10, 20, 10 + size.right, 20 + size.bottom};
  vst3::ViewRect larger = {0, 0, size.right + 1, size.bottom};
  EXPECT_EQ(shown.onSize(&same), vst3::kResultOk);
  EXPECT_NE(shown.onSize(&larger), vst3::kResultOk);
  EXPECT_EQ(shown.checkSizeConstraint(&larger), vst3::kResultTrue);
  EXPECT_EQ(larger.right, size.right);

  ASSERT_TRUE(side.host->attach());
  // A timer and the display connection, in the host's run loop.
  EXPECT_EQ(side.host->timerCount(), 1);
  ASSERT_EQ(side.host->watchCount(), 1);
  EXPECT_GE(side.host->watchedDescriptor(0), 0);
  EXPECT_NE(side.host->window().editorWindow(), 0ul);
  // Attached twice: refused, and nothing registered twice.
  EXPECT_NE(
      shown.attached(reinterpret_cast<void*>(side.host->window().parentWindow()), vst3::kPlatformTypeX11EmbedWindowID),
      vst3::kResultOk);
  EXPECT_EQ(side.host->timerCount(), 1);
  EXPECT_EQ(side.host->resizeRequests, 0);
}

// Input handled by the display connection's handler alone (no timer runs):
// the same pixels and the same values as the VST 2.4 editor's.
TEST_P(Vst3EditorX11Test, DragReachesTheHostAsTheVst24HostHearsIt) {
  const Plugin& plugin = GetParam();
  X11EditorSession vst2(plugin.vst2);
  Vst3Side side(plugin);
  ASSERT_TRUE(vst2.ready());
  ASSERT_TRUE(side.ready());
  ASSERT_TRUE(side.host->attach());
  EXPECT_EQ(side.pixels(), vst2.pixels());

  side.host->setTurn(Vst3ViewHost::Turn::eventsOnly);
  for (const int pixels : {10, -25, 3}) {
    vst2.plugin().clearRequests();
    side.instrument.handler().take();
    vst2.drag(plugin.x, plugin.y, plugin.y - pixels);
    side.host->window().drag(plugin.x, plugin.y, plugin.y - pixels);

    const std::vector<HostRequest> heard = vst2.automations();
    const std::vector<EditCall> calls = side.instrument.handler().take();
    ASSERT_FALSE(heard.empty());
    ASSERT_EQ(calls.size(), heard.size() + 2);
    EXPECT_EQ(calls.front().kind, EditCall::begin);
    EXPECT_EQ(calls.front().id, static_cast<vst3::ParamID>(heard[0].index));
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(calls[i + 1].kind, EditCall::perform);
      EXPECT_EQ(calls[i + 1].id, static_cast<vst3::ParamID>(heard[i].index));
      EXPECT_EQ(calls[i + 1].value, static_cast<double>(heard[i].opt));
    }
    EXPECT_EQ(calls.back().kind, EditCall::end);
    EXPECT_EQ(calls.back().id, static_cast<vst3::ParamID>(heard[0].index));
    // The instance took the value, and both editors show it.
    EXPECT_EQ(side.controller().getParamNormalized(calls.back().id), static_cast<double>(heard.back().opt));
    EXPECT_EQ(side.pixels(), vst2.pixels());
  }
}

TEST_P(Vst3EditorX11Test, HostValuesAreDrawnAtTheNextTimerTick) {
  const Plugin& plugin = GetParam();
  X11EditorSession vst2(plugin.vst2);
  Vst3Side side(plugin);
  ASSERT_TRUE(vst2.ready());
  ASSERT_TRUE(side.ready());
  ASSERT_TRUE(side.host->attach());
  side.host->setTurn(Vst3ViewHost::Turn::nothing);
  const X11EditorHost::Pixels first = side.pixels();
  std::vector<uint8_t> state;
  std::string error;
  ASSERT_TRUE(side.instrument.getState(state, error)) << error;

  const float value = 0.8125f;
  ASSERT_EQ(side.controller().setParamNormalized(static_cast<vst3::ParamID>(plugin.index), value), vst3::kResultOk);
  // Nothing is drawn outside the run loop's calls.
  EXPECT_EQ(side.pixels(), first);
  side.host->runTimers();
  vst2.plugin().setParameter(plugin.index, value);
  vst2.idle();
  EXPECT_NE(side.pixels(), first);
  EXPECT_EQ(side.pixels(), vst2.pixels());
  EXPECT_TRUE(side.instrument.handler().take().empty()) << "the host's own change was reported back";

  // A state handed over: every control reloaded at the next tick.
  ASSERT_TRUE(side.instrument.setState(state, error)) << error;
  side.host->runTimers();
  EXPECT_EQ(side.pixels(), first);

  // A program chosen by the host (Brakkum2): its values at the next tick.
  for (int32_t program = 1; program < side.instrument.programCount(); ++program) {
    ASSERT_TRUE(side.instrument.setProgram(program, error)) << error;
    side.host->runTimers();
    vst2.plugin().setProgram(program);
    vst2.idle();
    EXPECT_NE(side.pixels(), first) << "program " << program;
    EXPECT_EQ(side.pixels(), vst2.pixels()) << "program " << program;
  }
}

TEST_P(Vst3EditorX11Test, RemovedAttachedAgainAndTwoViewsAtOnce) {
  const Plugin& plugin = GetParam();
  const int threadsBefore = threadCount();
  Vst3Side one(plugin);
  Vst3Side two(plugin);
  ASSERT_TRUE(one.ready());
  ASSERT_TRUE(two.ready());
  ASSERT_TRUE(one.host->attach());
  ASSERT_TRUE(two.host->attach());
  EXPECT_EQ(threadCount(), threadsBefore) << "a view started a thread";
  const X11EditorHost::Pixels fresh = two.pixels();
  EXPECT_EQ(one.pixels(), fresh);

  // Driven by its timer alone, one view's drag reaches its own host only.
  one.host->setTurn(Vst3ViewHost::Turn::timersOnly);
  two.instrument.handler().take();
  one.host->window().drag(plugin.x, plugin.y, plugin.y - 10);
  const std::vector<EditCall> calls = one.instrument.handler().take();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, EditCall::begin);
  EXPECT_EQ(calls[1].kind, EditCall::perform);
  EXPECT_EQ(calls[2].kind, EditCall::end);
  EXPECT_TRUE(two.instrument.handler().take().empty());
  two.host->runIdleHandlers();  // nothing pending: returns at once
  EXPECT_EQ(two.pixels(), fresh);
  const X11EditorHost::Pixels edited = one.pixels();
  EXPECT_NE(edited, fresh);

  // Removed: out of the run loop, its window gone; the other unharmed.
  one.host->remove();
  EXPECT_EQ(one.host->timerCount(), 0);
  EXPECT_EQ(one.host->watchCount(), 0);
  EXPECT_EQ(one.host->window().editorWindow(), 0ul);
  two.host->runIdleHandlers();
  EXPECT_EQ(two.pixels(), fresh);

  // Attached again: registered once more, showing the edited value.
  ASSERT_TRUE(one.host->attach());
  EXPECT_EQ(one.host->timerCount(), 1);
  EXPECT_EQ(one.host->watchCount(), 1);
  EXPECT_EQ(one.pixels(), edited);
  one.host->window().drag(plugin.x, plugin.y, plugin.y + 10);
  EXPECT_EQ(one.instrument.handler().take().size(), 3u);
  EXPECT_NE(one.pixels(), edited);
  EXPECT_EQ(threadCount(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst3EditorX11Test, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<Plugin>& info) { return std::string(info.param.name); });

}  // namespace
