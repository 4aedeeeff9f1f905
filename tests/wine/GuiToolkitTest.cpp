// The toolkit's window routing, painting and parameter binding, in a real
// child window inside a real frame, driven by real window messages. The
// controls here record what the editor calls on them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../x11/FakePlugin.h"
#include "../x11/GuiToolkitChecks.h"
#include "AudioEffect.h"
#include "GuiEditor.h"
#include "HostWindow.h"
#include "WindowPixels.h"

// The toolkit registers its class for this module: here, the test program.
void* moduleInstance = ::GetModuleHandleA(nullptr);

namespace {

using toolkit_test::automations;
using toolkit_test::FakePlugin;

// Writes every call into a shared log as "name:event".
class RecordingControl : public GuiControl {
 public:
  RecordingControl(const char* name, int x, int y, int width, int height, std::vector<std::string>& log)
      : GuiControl(x, y, width, height), name(name), log(log) {}

  void onMouseDown(int button, int px, int py) override { record("down", button, px, py); }
  void onMouseUp(int button, int px, int py) override { record("up", button, px, py); }
  void onMouseEnter(int /*px*/, int /*py*/) override {
    log.push_back(name + ":enter");
    dirty = true;
  }
  void onMouseLeave(int /*px*/, int /*py*/) override {
    log.push_back(name + ":leave");
    dirty = true;
  }
  void onDragEnd(int /*px*/, int /*py*/) override { log.push_back(name + ":dragEnd"); }
  void onDrag(int px, int py) override {
    log.push_back(name + ":drag " + std::to_string(px) + "," + std::to_string(py));
  }
  void onMouseWheel(int steps) override { log.push_back(name + ":wheel " + std::to_string(steps)); }
  void draw(HDC /*dc*/, COLORREF /*foreground*/, COLORREF /*background*/) override { ++draws; }
  void setValue(float newValue, bool notify) override {
    value = newValue;
    log.push_back(name + ":set " + std::to_string(newValue));
    if (notify) reportValue(newValue);
  }
  float getValue() override { return value; }

  // A change made by the user, as a control kind makes it.
  void userChange(float newValue) { setValue(newValue, true); }
  void makeOval() { oval = true; }

  int draws = 0;

 private:
  void record(const char* event, int button, int px, int py) {
    log.push_back(name + ":" + event + " " + std::to_string(button) + " " + std::to_string(px) + "," +
                  std::to_string(py));
  }

  std::string name;
  std::vector<std::string>& log;
};

using toolkit_test::Log;

class GuiToolkitTest : public ::testing::Test {
 public:
  void SetUp() override {
    automations.clear();
    plugin = std::make_unique<FakePlugin>();
    editor = new GuiEditor(plugin->model(), 200, 120);
    plugin->attach(editor);
    a = add("A", 10, 10, 20, 20, 0, true);
    b = add("B", 40, 10, 20, 20, 1, true);
    frame = std::make_unique<HostWindow>(200, 120, "toolkit test");
    editor->open(frame->handle());
    window = editor->getWindow();
    ASSERT_NE(window, nullptr);
    log.clear();
  }

  void TearDown() override {
    plugin.reset();  // deletes the editor, which destroys its window
    frame.reset();
  }

  RecordingControl* add(const char* name, int x, int y, int width, int height, int index, bool automate) {
    auto* control = new RecordingControl(name, x, y, width, height, log);
    editor->addControl(control, index, automate);
    return control;
  }

  LRESULT send(UINT message, int x, int y, WPARAM wParam = 0) {
    return ::SendMessageA(window, message, wParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  void move(int x, int y) { send(WM_MOUSEMOVE, x, y); }
  void down(int x, int y) { send(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
  void up(int x, int y) { send(WM_LBUTTONUP, x, y); }
  // A wheel message as the system sends it: the position in screen coordinates.
  LRESULT wheel(int x, int y, int distance) {
    POINT point = {x, y};
    ::ClientToScreen(window, &point);
    return send(WM_MOUSEWHEEL, point.x, point.y, MAKEWPARAM(0, static_cast<WORD>(distance)));
  }
  Log takeLog() {
    Log taken = log;
    log.clear();
    return taken;
  }
  void pointerMove(int x, int y) { move(x, y); }
  void pointerPress(int x, int y) { down(x, y); }
  void pointerRelease(int x, int y) { up(x, y); }
  // Whether the editor's window holds the pointer (the capture).
  void expectHeld(bool held) { EXPECT_EQ(::GetCapture(), held ? window : nullptr); }

  std::unique_ptr<FakePlugin> plugin;
  GuiEditor* editor = nullptr;
  std::unique_ptr<HostWindow> frame;
  HWND window = nullptr;
  RecordingControl* a = nullptr;
  RecordingControl* b = nullptr;
  Log log;
};

TEST_F(GuiToolkitTest, HitTestLeavesTheLeftColumnAndTopRowOutside) {
  toolkit_test::checkHitTest(*this, [this](bool held) { expectHeld(held); });
}

TEST_F(GuiToolkitTest, MovingFromOneControlToAnotherLeavesBeforeEntering) {
  toolkit_test::checkLeaveBeforeEnter(*this);
}

TEST_F(GuiToolkitTest, TheCapturedControlGetsEveryDragAndNoOtherControlIsEntered) {
  toolkit_test::checkCapturedDrag(*this, [this](bool held) { expectHeld(held); });
}

TEST_F(GuiToolkitTest, EachWheelMessageIsOneStepAtItsScreenPosition) {
  // Away from the screen's corner, client and screen positions differ a lot.
  frame->moveTo(300, 200);
  const std::pair<int, const char*> cases[] = {
      {120, "B:wheel 1"}, {240, "B:wheel 1"}, {1, "B:wheel 1"}, {-120, "B:wheel -1"}, {-240, "B:wheel -1"}};
  for (const auto& [distance, expected] : cases) {
    SCOPED_TRACE(distance);
    EXPECT_EQ(wheel(50, 20, distance), 0);
    EXPECT_EQ(takeLog(), Log{expected});
  }
}

// Counts the wheel messages that reach the frame.
int frameWheels = 0;
WNDPROC frameProc = nullptr;
LRESULT CALLBACK countingFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) ++frameWheels;
  return ::CallWindowProcA(frameProc, hwnd, message, wParam, lParam);
}

TEST_F(GuiToolkitTest, AWheelOverEmptySpaceIsSwallowed) {
  frameWheels = 0;
  frameProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(frame->handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingFrameProc)));
  // A plain child passes an unhandled wheel on to its parent: the counter sees it.
  HWND plain = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 100, 10, 10, frame->handle(), nullptr, nullptr, nullptr);
  ::SendMessageA(plain, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(frameWheels, 1);
  ::DestroyWindow(plain);

  EXPECT_EQ(wheel(100, 80, 120), 0);
  EXPECT_EQ(wheel(100, 80, -120), 0);
  EXPECT_EQ(frameWheels, 1);
  EXPECT_EQ(takeLog(), Log{});
  ::SetWindowLongPtrA(frame->handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frameProc));
}

TEST_F(GuiToolkitTest, HostChangesWithinTheToleranceLeaveTheControlAlone) {
  toolkit_test::checkHostChangeTolerance(*this);
}

TEST_F(GuiToolkitTest, AUserChangeIsReportedOnceAndShownByTheOtherControlOfItsParameter) {
  toolkit_test::checkUserChange(*this, [](RecordingControl&) {});
}

TEST_F(GuiToolkitTest, RefreshControlsLoadsEveryControlFromThePlugin) {
  toolkit_test::checkRefreshControls(*this);
}

TEST_F(GuiToolkitTest, PaintFillsTheWindowAndErasesUnderEachControl) {
  RecordingControl* round = add("O", 100, 40, 40, 30, 2, true);
  round->makeOval();
  ::InvalidateRect(window, nullptr, FALSE);
  ::UpdateWindow(window);
  const WindowPixels pixels(window, 200, 120);
  EXPECT_EQ(pixels.at(5, 5), RGB(150, 150, 150));    // window colour
  EXPECT_EQ(pixels.at(10, 10), RGB(250, 250, 250));  // rectangle erase covers the edges
  EXPECT_EQ(pixels.at(29, 29), RGB(250, 250, 250));
  EXPECT_EQ(pixels.at(30, 30), RGB(150, 150, 150));
  EXPECT_EQ(pixels.at(101, 41), RGB(150, 150, 150));  // outside the ellipse
  EXPECT_EQ(pixels.at(120, 55), RGB(250, 250, 250));  // inside it
  EXPECT_EQ(pixels.at(100, 55), RGB(0, 0, 0));        // its outline
}

TEST_F(GuiToolkitTest, MouseMessagesRedrawOnlyDirtyControlsAndPaintRedrawsAll) {
  const int aDraws = a->draws, bDraws = b->draws;
  EXPECT_GE(aDraws, 1);  // open painted the window
  move(100, 100);
  EXPECT_EQ(a->draws, aDraws);
  move(20, 20);  // entering marks A dirty
  EXPECT_EQ(a->draws, aDraws + 1);
  EXPECT_EQ(b->draws, bDraws);
  ::InvalidateRect(window, nullptr, FALSE);
  ::UpdateWindow(window);
  EXPECT_EQ(a->draws, aDraws + 2);
  EXPECT_EQ(b->draws, bDraws + 1);
}

TEST_F(GuiToolkitTest, CloseReleasesTheClassAndOpenRegistersItAgain) {
  WNDCLASSA found;
  const HINSTANCE instance = static_cast<HINSTANCE>(moduleInstance);
  EXPECT_TRUE(::GetClassInfoA(instance, "GVGui", &found));
  EXPECT_EQ(found.style & CS_GLOBALCLASS, 0u);
  editor->close();
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(editor->getWindow(), nullptr);
  EXPECT_FALSE(::GetClassInfoA(instance, "GVGui", &found));
  editor->open(frame->handle());
  window = editor->getWindow();
  EXPECT_TRUE(::GetClassInfoA(instance, "GVGui", &found));
  move(20, 20);
  EXPECT_EQ(takeLog(), Log{"A:enter"});

  // A second editor's window keeps the class alive: the first one's close
  // fails to release it, and its next open finds it registered.
  FakePlugin otherPlugin;
  auto* other = new GuiEditor(otherPlugin.model(), 100, 50);
  otherPlugin.attach(other);
  auto* otherControl = new RecordingControl("X", 10, 10, 20, 20, log);
  other->addControl(otherControl, 0, true);
  HostWindow otherFrame(100, 50, "second editor");
  other->open(otherFrame.handle());
  editor->close();
  EXPECT_TRUE(::GetClassInfoA(instance, "GVGui", &found));
  ::SendMessageA(other->getWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(takeLog(), Log{"X:enter"});
  editor->open(frame->handle());
  window = editor->getWindow();
  move(50, 20);
  EXPECT_EQ(takeLog(), Log{"B:enter"});
}

TEST_F(GuiToolkitTest, ClosingDuringADragLeavesNoCaptureForTheNextWindow) {
  down(20, 20);
  editor->close();
  editor->open(frame->handle());
  window = editor->getWindow();
  takeLog();
  move(50, 20);
  EXPECT_EQ(takeLog(), Log{"B:enter"});
}

}  // namespace
