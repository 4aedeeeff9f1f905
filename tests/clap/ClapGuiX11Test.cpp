// The CLAP editions' editors (the gui extension) under a host that drives
// them through its timer and fd callbacks only (ClapGuiHost), in real X11
// windows, beside the VST 2.4 build's editor of the same instrument: the
// same pixels for the same values, a drag heard as gesture begin, the
// values a VST 2.4 host hears, gesture end, the host's values drawn at the
// next tick, hide/show and destroy/create, and two editors at once.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ClapGuiHost.h"
#include "EditorCases.h"
#include "X11EditorHost.h"
#include "X11EditorSession.h"

namespace {

using Event = ClapGuiHost::Event;

struct Edition {
  const char* name;
  const char* clap;
  const char* vst;
  // A control to drag up by 30 pixels (parameter `dragged`), and two
  // parameters for the host to set.
  int dragX, dragY, dragged;
  int setA, setB;
};

const Edition kEditions[] = {
    {"Trommex", CLAP_DIST "/Trommex.clap", TROMMEX_VST, editor_cases::kColumnX[0] + 10, editor_cases::kRowY[0] + 10, 0,
     14 * 3 + 4, 14 * 6},
    {"TrommexFixed", CLAP_DIST "/TrommexFixed.clap", TROMMEX_FIXED_VST, editor_cases::kColumnX[2] + 10,
     editor_cases::kRowY[3] + 10, 13 * 2 + 3, 13 * 1, 13 * 7 + 4},
    {"Brakkum2", CLAP_DIST "/Brakkum2.clap", BRAKKUM2_VST, editor_cases::knobX(1) + 12, editor_cases::knobY(1) + 12, 15,
     31, 82},
};

void PrintTo(const Edition& edition, std::ostream* os) {
  *os << edition.name;
}

}  // namespace

// Readable events in failure messages.
void PrintTo(const ClapGuiHost::Event& event, std::ostream* os) {
  *os << "{type " << event.type << ", id " << event.paramId << ", " << event.value << "}";
}

namespace {

// One plug-in of each format with its editor open.
class ClapGuiX11Test : public ::testing::TestWithParam<Edition> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vst.ready());
    ASSERT_TRUE(clap.loaded());
    ASSERT_NE(clap.gui(), nullptr);
    ASSERT_TRUE(clap.createGui());
    window = std::make_unique<X11EditorHost>(clap.editorEffect());
    ASSERT_TRUE(window->connected());
    ASSERT_TRUE(window->openEditor());
  }
  void TearDown() override {
    if (window) window->forgetEffect();
    window.reset();
    clap.destroyGui();
  }

  X11EditorSession vst{GetParam().vst};
  ClapGuiHost clap{GetParam().clap, true};
  std::unique_ptr<X11EditorHost> window;
};

TEST_P(ClapGuiX11Test, OpensEmbeddedAtTheSizeAndWithThePixelsOfTheVst2Editor) {
  const clap::PluginGui& gui = *clap.gui();
  EXPECT_FALSE(gui.isApiSupported(nullptr, clap::kWindowApiX11, true));
  EXPECT_FALSE(gui.isApiSupported(nullptr, clap::kWindowApiWin32, false));
  EXPECT_TRUE(gui.isApiSupported(nullptr, clap::kWindowApiX11, false));
  EXPECT_EQ(window->width(), vst.editor().width());
  EXPECT_EQ(window->height(), vst.editor().height());
  EXPECT_NE(window->editorWindow(), 0ul);
  // Ticked by the host's timer, its connection watched by the host.
  EXPECT_EQ(clap.timers.size(), 1u);
  EXPECT_GT(clap.timerPeriod, 0u);
  EXPECT_LE(clap.timerPeriod, 50u);
  EXPECT_EQ(clap.fds.size(), 1u);
  EXPECT_EQ(window->pixels(), vst.pixels());
}

TEST_P(ClapGuiX11Test, HostValuesAreDrawnAtTheNextTick) {
  const Edition& e = GetParam();
  const auto before = window->pixels();
  for (const auto& [index, value] : {std::pair{e.setA, 0.25f}, std::pair{e.setB, 0.8f}}) {
    vst.plugin().setParameter(index, value);
    clap.setValue(static_cast<clap::Id>(index), value);
  }
  vst.idle();
  // The values reach the plug-in, but no tick yet: nothing shown.
  clap.pump(true, false);
  EXPECT_EQ(clap.value(static_cast<clap::Id>(e.setA)), 0.25f);
  EXPECT_EQ(window->pixels(), before);
  clap.pump();
  const auto after = window->pixels();
  EXPECT_NE(after, before);
  EXPECT_EQ(after, vst.pixels());
}

TEST_P(ClapGuiX11Test, ADragReachesTheHostAsAGestureWithTheValuesAVst2HostHears) {
  const Edition& e = GetParam();
  for (const bool processing : {false, true}) {
    SCOPED_TRACE(processing ? "processing" : "not processing");
    if (processing) {
      ASSERT_TRUE(clap.startProcessing());
    }
    const int y = e.dragY;
    vst.takeAutomations();
    vst.drag(e.dragX, y, y - 30);
    std::vector<Event> expected = {{clap::kParamGestureBegin, static_cast<clap::Id>(e.dragged), 0.0}};
    for (const HostRequest& request : vst.takeAutomations()) {
      ASSERT_EQ(request.index, e.dragged);
      expected.push_back({clap::kParamValue, static_cast<clap::Id>(e.dragged), request.opt});
    }
    ASSERT_GE(expected.size(), 2u);
    expected.push_back({clap::kParamGestureEnd, static_cast<clap::Id>(e.dragged), 0.0});

    clap.takeEvents();
    const int flushes = clap.flushRequests;
    window->drag(e.dragX, y, y - 30);
    // While processing, what the release sent goes out with the next block.
    clap.pump();
    EXPECT_EQ(clap.takeEvents(), expected);
    // A flush asked for only while the host does not process.
    if (processing) {
      EXPECT_EQ(clap.flushRequests, flushes);
    } else {
      EXPECT_GT(clap.flushRequests, flushes);
    }
    EXPECT_EQ(clap.value(static_cast<clap::Id>(e.dragged)), expected[expected.size() - 2].value);
    EXPECT_EQ(window->pixels(), vst.pixels());
  }
}

TEST_P(ClapGuiX11Test, HiddenShownDestroyedAndCreatedAgain) {
  const auto shown = window->pixels();
  window->closeEditor();  // hide
  EXPECT_EQ(window->editorWindow(), 0ul);
  EXPECT_TRUE(clap.fds.empty());
  EXPECT_EQ(clap.timers.size(), 1u);
  ASSERT_TRUE(window->openEditor());  // set_parent, show
  EXPECT_EQ(window->pixels(), shown);

  window->forgetEffect();
  window.reset();
  clap.destroyGui();
  EXPECT_TRUE(clap.timers.empty());
  EXPECT_TRUE(clap.fds.empty());

  ASSERT_TRUE(clap.createGui());
  EXPECT_FALSE(clap.createGui());  // one at a time
  window = std::make_unique<X11EditorHost>(clap.editorEffect());
  ASSERT_TRUE(window->openEditor());
  EXPECT_EQ(clap.timers.size(), 1u);
  EXPECT_EQ(window->pixels(), shown);
  // Input still arrives through the new connection.
  const Edition& e = GetParam();
  clap.takeEvents();
  window->drag(e.dragX, e.dragY, e.dragY - 10);
  EXPECT_GE(clap.takeEvents().size(), 3u);
}

TEST_P(ClapGuiX11Test, TwoEditorsAtOnceEachHearOnlyTheirOwnInput) {
  const Edition& e = GetParam();
  ClapGuiHost second{e.clap, true};
  ASSERT_TRUE(second.loaded());
  ASSERT_TRUE(second.createGui());
  auto secondWindow = std::make_unique<X11EditorHost>(second.editorEffect());
  ASSERT_TRUE(secondWindow->openEditor());
  EXPECT_EQ(secondWindow->pixels(), window->pixels());

  clap.takeEvents();
  secondWindow->drag(e.dragX, e.dragY, e.dragY - 20);
  window->idle();
  EXPECT_TRUE(clap.takeEvents().empty());
  EXPECT_GE(second.takeEvents().size(), 3u);
  EXPECT_NE(secondWindow->pixels(), window->pixels());
  // The first one's host values still show in the first one only.
  second.setValue(static_cast<clap::Id>(e.setA), 0.5);
  second.pump();
  vst.plugin().setParameter(e.dragged, second.value(static_cast<clap::Id>(e.dragged)));
  vst.plugin().setParameter(e.setA, 0.5f);
  vst.idle();
  EXPECT_EQ(secondWindow->pixels(), vst.pixels());

  secondWindow->forgetEffect();
  secondWindow.reset();
  second.destroyGui();
}

// Brakkum2's program, set by the host: every control reloads at the next
// tick, as the VST 2.4 editor shows the program.
TEST(ClapGuiX11, AProgramChangeReloadsEveryControlAtTheNextTick) {
  const Edition& e = kEditions[2];
  X11EditorSession vst{e.vst};
  ClapGuiHost clap{e.clap, true};
  ASSERT_TRUE(vst.ready());
  ASSERT_TRUE(clap.createGui());
  X11EditorHost window(clap.editorEffect());
  ASSERT_TRUE(window.openEditor());
  const auto before = window.pixels();
  vst.plugin().setProgram(2);
  vst.idle();
  clap.setValue(0x10000, 2.0);
  clap.pump(true, false);
  EXPECT_EQ(window.pixels(), before);
  clap.pump();
  EXPECT_NE(window.pixels(), before);
  EXPECT_EQ(window.pixels(), vst.pixels());
  window.forgetEffect();
}

// Without posix-fd-support the timer alone handles the window's input.
TEST(ClapGuiX11, TheTimerAloneDrivesTheEditorWithoutFdSupport) {
  const Edition& e = kEditions[0];
  ClapGuiHost clap{e.clap, false};
  ASSERT_TRUE(clap.createGui());
  X11EditorHost window(clap.editorEffect());
  ASSERT_TRUE(window.openEditor());
  EXPECT_TRUE(clap.fds.empty());
  window.drag(e.dragX, e.dragY, e.dragY - 10);
  EXPECT_EQ(clap.fdCallbacks, 0);
  EXPECT_GE(clap.takeEvents().size(), 3u);
  window.forgetEffect();
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapGuiX11Test, ::testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
