// The CLAP editors on Windows (x64 DLLs under Wine) beside the VST 2.4
// DLLs' editors: a host with no timer-support (the window's messages arrive
// by themselves), the same pixels, a drag heard as gesture begin / the
// values a VST 2.4 host hears / gesture end, and a host value shown through
// the main-thread callback the plug-in asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClapGuiHost.h"
#include "EditorCases.h"
#include "EditorSession.h"
#include "HostWindow.h"
#include "WindowPixels.h"

namespace {

using Event = ClapGuiHost::Event;

struct WineEdition {
  const char* name;
  const char* dll;
  int dragX, dragY, dragged, set;
  // The editor's policy draws the host's changes at once (Brakkum2); the
  // other shows them with its next drawing.
  bool showsHostChanges;
};

const WineEdition kWineEditions[] = {
    {"Trommex", "Trommex.dll", editor_cases::kColumnX[0] + 10, editor_cases::kRowY[0] + 10, 0, 14 * 3 + 4, false},
    {"Brakkum2", "Brakkum2.dll", editor_cases::knobX(1) + 12, editor_cases::knobY(1) + 12, 15, 31, true},
};

void PrintTo(const WineEdition& edition, std::ostream* os) {
  *os << edition.name;
}

std::vector<uint8_t> shown(HWND window, int width, int height) {
  HostWindow::pumpMessages();
  return WindowPixels(window, width, height).rgb();
}

class ClapGuiWineTest : public ::testing::TestWithParam<WineEdition> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vst.ready());
    ASSERT_TRUE(clap.loaded());
    const clap::PluginGui* gui = clap.gui();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->isApiSupported(clap.instance(), clap::kWindowApiWin32, false));
    EXPECT_FALSE(gui->isApiSupported(clap.instance(), clap::kWindowApiX11, false));
    ASSERT_TRUE(clap.createGui(clap::kWindowApiWin32));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->getSize(clap.instance(), &w, &h));
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    frame = std::make_unique<HostWindow>(width, height, "CLAP");
    clap::Window parent = {};
    parent.api = clap::kWindowApiWin32;
    parent.win32 = frame->handle();
    ASSERT_TRUE(gui->setParent(clap.instance(), &parent));
    ASSERT_TRUE(gui->show(clap.instance()));
    HostWindow::pumpMessages();
    editor = ::GetWindow(frame->handle(), GW_CHILD);
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override { clap.destroyGui(); }

  void send(UINT message, int x, int y, WPARAM wParam = 0) {
    ::SendMessageA(editor, message, wParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }

  EditorSession vst{GetParam().dll};
  ClapGuiHost clap{std::string("Z:") + PLUGIN_DIR + "/clap/" + GetParam().name + ".clap", false, false};
  std::unique_ptr<HostWindow> frame;
  HWND editor = nullptr;
  int width = 0;
  int height = 0;
};

TEST_P(ClapGuiWineTest, ShowsTheVst2EditorsPixelsAndTheHostHearsADragAsAGesture) {
  const WineEdition& e = GetParam();
  EXPECT_TRUE(clap.timers.empty());
  EXPECT_EQ(shown(editor, width, height), shown(vst.window(), width, height));

  vst.takeAutomations();
  vst.drag(e.dragX, e.dragY, e.dragY - 30);
  std::vector<Event> expected = {{clap::kParamGestureBegin, static_cast<clap::Id>(e.dragged), 0.0}};
  for (const HostRequest& request : vst.takeAutomations())
    expected.push_back({clap::kParamValue, static_cast<clap::Id>(request.index), request.opt});
  ASSERT_GE(expected.size(), 2u);
  expected.push_back({clap::kParamGestureEnd, static_cast<clap::Id>(e.dragged), 0.0});

  send(WM_LBUTTONDOWN, e.dragX, e.dragY, MK_LBUTTON);
  send(WM_MOUSEMOVE, e.dragX, e.dragY - 30);
  send(WM_LBUTTONUP, e.dragX, e.dragY - 30);
  EXPECT_GT(clap.flushRequests, 0);
  clap.pump();
  EXPECT_EQ(clap.takeEvents(), expected);
  EXPECT_EQ(shown(editor, width, height), shown(vst.window(), width, height));

  // A host value, shown through the main-thread callback.
  const auto before = shown(editor, width, height);
  vst.plugin().setParameter(e.set, 0.25f);
  clap.setValue(static_cast<clap::Id>(e.set), 0.25);
  clap.pump();
  const auto after = shown(editor, width, height);
  EXPECT_EQ(after != before, e.showsHostChanges);
  EXPECT_EQ(after, shown(vst.window(), width, height));
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapGuiWineTest, ::testing::ValuesIn(kWineEditions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
