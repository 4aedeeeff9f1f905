// The toolkit's input routing, painting and parameter binding on X11, in a
// real child window inside a real parent window, driven by real pointer
// events (XTest). The controls here record what the editor calls on them.
// The cases mirror the Windows toolkit test (tests/wine/GuiToolkitTest.cpp);
// the X11 build's own rules (the window's life on its display connection,
// errors on that connection, the font) are checked here too.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioEffect.h"
#include "DrawCenteredText.h"
#include "FakePlugin.h"
#include "GuiCanvas.h"
#include "GuiEditor.h"
#include "GuiFont.h"
#include "GuiToolkitChecks.h"
#include "X11EditorHost.h"

namespace {

using toolkit_test::automations;
using toolkit_test::FakePlugin;

constexpr uint32_t kWindowGrey = 0x969696;
constexpr uint32_t kLight = 0xFAFAFA;
constexpr uint32_t kBlack = 0x000000;

// Writes every call into a shared log as "name:event".
class RecordingControl : public GuiControl {
 public:
  RecordingControl(const char* name, int x, int y, int width, int height, std::vector<std::string>& log)
      : GuiControl(x, y, width, height), name(name), log(log) {}

  void onMouseDown(int button, int px, int py) override { record("down", button, px, py); }
  void onMouseUp(int button, int px, int py) override { record("up", button, px, py); }
  void onMouseEnter(int /*px*/, int /*py*/) override {
    log.push_back(name + ":enter");
    setDirty();
  }
  void onMouseLeave(int /*px*/, int /*py*/) override {
    log.push_back(name + ":leave");
    setDirty();
  }
  void onDragEnd(int /*px*/, int /*py*/) override { log.push_back(name + ":dragEnd"); }
  void onDrag(int px, int py) override {
    log.push_back(name + ":drag " + std::to_string(px) + "," + std::to_string(py));
  }
  void onMouseWheel(int steps) override { log.push_back(name + ":wheel " + std::to_string(steps)); }
  void draw(GuiDrawContext dc, GuiColour foreground, GuiColour /*background*/) override {
    ++draws;
    if (!text.empty()) drawCenteredText(dc, x, y, width, height, text.c_str(), foreground);
    if (framed) GuiCanvas::frameRect(dc, x, y, x + width, y + height, foreground);
  }
  void setValue(float newValue, bool notify) override {
    value = newValue;
    log.push_back(name + ":set " + std::to_string(newValue));
    if (notify) reportValue(newValue);
    setDirty();
  }
  float getValue() override { return value; }

  // A change made by the user, as a control kind makes it.
  void userChange(float newValue) { setValue(newValue, true); }
  void makeOval() { oval = true; }

  int draws = 0;
  std::string text;
  bool framed = false;

 private:
  void record(const char* event, int button, int px, int py) {
    log.push_back(name + ":" + event + " " + std::to_string(button) + " " + std::to_string(px) + "," +
                  std::to_string(py));
  }

  std::string name;
  std::vector<std::string>& log;
};

using toolkit_test::Log;

class GuiToolkitX11Test : public ::testing::Test {
 public:
  void SetUp() override {
    automations.clear();
    plugin = std::make_unique<FakePlugin>();
    editor = new GuiEditor(plugin->model(), 200, 120);
    plugin->attach(editor);
    a = add("A", 10, 10, 20, 20, 0, true);
    b = add("B", 40, 10, 20, 20, 1, true);
    host = std::make_unique<X11EditorHost>(plugin->getAeffect());
    ASSERT_TRUE(host->connected()) << "no X display";
    ASSERT_TRUE(host->openEditor());
    ASSERT_NE(editor->getWindow(), 0u);
    log.clear();
  }

  void TearDown() override {
    host.reset();    // closes the editor and destroys the parent
    plugin.reset();  // deletes the editor
  }

  RecordingControl* add(const char* name, int x, int y, int width, int height, int index, bool automate) {
    auto* control = new RecordingControl(name, x, y, width, height, log);
    editor->addControl(control, index, automate);
    return control;
  }
  Log takeLog() {
    Log taken = log;
    log.clear();
    return taken;
  }
  void pointerMove(int x, int y) { host->move(x, y); }
  void pointerPress(int x, int y) { host->press(x, y); }
  void pointerRelease(int x, int y) { host->release(x, y); }
  // Exposes the whole editor window, as the X server does when it was
  // covered: the next idle repaints it.
  void expose() {
    XClearArea(host->connection(), host->editorWindow(), 0, 0, 0, 0, True);
    host->idle();
  }

  std::unique_ptr<FakePlugin> plugin;
  GuiEditor* editor = nullptr;
  std::unique_ptr<X11EditorHost> host;
  RecordingControl* a = nullptr;
  RecordingControl* b = nullptr;
  Log log;
};

TEST_F(GuiToolkitX11Test, TheWindowIsAChildOfTheParentInTheEditorsSizeAtItsOrigin) {
  Display* display = host->connection();
  const Window window = host->editorWindow();
  ASSERT_EQ(window, editor->getWindow());
  Window root = 0;
  int x = -1, y = -1;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ASSERT_TRUE(XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(width, 200u);
  EXPECT_EQ(height, 120u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(GuiToolkitX11Test, HitTestLeavesTheLeftColumnAndTopRowOutside) {
  toolkit_test::checkHitTest(*this, [](bool) {});
}

TEST_F(GuiToolkitX11Test, OnlyAPressOnAControlFollowsThePointerOutsideTheWindow) {
  // On empty space: the pointer outside the window is not followed.
  host->move(100, 100);
  host->press(100, 100);
  host->move(250, 20);
  host->release(250, 20);
  EXPECT_EQ(takeLog(), Log{});
  // On a control: it is, up to the release.
  host->move(20, 20);
  takeLog();
  host->press(20, 20);
  host->move(250, 20);
  host->release(250, 20);
  EXPECT_EQ(takeLog(), (Log{"A:down 0 20,20", "A:drag 250,20", "A:leave", "A:dragEnd"}));
}

TEST_F(GuiToolkitX11Test, MovingFromOneControlToAnotherLeavesBeforeEntering) {
  toolkit_test::checkLeaveBeforeEnter(*this);
}

TEST_F(GuiToolkitX11Test, TheCapturedControlGetsEveryDragAndNoOtherControlIsEntered) {
  toolkit_test::checkCapturedDrag(*this, [](bool) {});
}

TEST_F(GuiToolkitX11Test, EachWheelNotchIsOneStepAtThePointer) {
  host->move(50, 20);
  takeLog();
  const std::pair<int, Log> cases[] = {{1, {"B:wheel 1"}},
                                       {-1, {"B:wheel -1"}},
                                       {3, {"B:wheel 1", "B:wheel 1", "B:wheel 1"}},
                                       {-2, {"B:wheel -1", "B:wheel -1"}}};
  for (const auto& [notches, expected] : cases) {
    SCOPED_TRACE(notches);
    host->wheel(50, 20, notches);
    EXPECT_EQ(takeLog(), expected);
  }
}

TEST_F(GuiToolkitX11Test, AWheelOverEmptySpaceIsSwallowed) {
  host->move(100, 80);
  takeLog();
  host->takeParentButtonPresses();
  host->wheel(100, 80, 1);
  host->wheel(100, 80, -1);
  EXPECT_EQ(takeLog(), Log{});
  EXPECT_EQ(host->takeParentButtonPresses(), 0);
  // Without the editor's window the parent hears the wheel itself.
  host->closeEditor();
  host->wheel(100, 80, 1);
  EXPECT_EQ(host->takeParentButtonPresses(), 1);
}

TEST_F(GuiToolkitX11Test, HostChangesWithinTheToleranceLeaveTheControlAlone) {
  toolkit_test::checkHostChangeTolerance(*this);
}

TEST_F(GuiToolkitX11Test, AUserChangeIsReportedOnceAndShownByTheOtherControlOfItsParameter) {
  // Drawn at the next idle.
  toolkit_test::checkUserChange(*this, [this](RecordingControl& twin) {
    const int twinDraws = twin.draws;
    host->idle();
    EXPECT_EQ(twin.draws, twinDraws + 1);
    EXPECT_FALSE(twin.isDirty());
  });
}

TEST_F(GuiToolkitX11Test, RefreshControlsLoadsEveryControlFromThePlugin) {
  toolkit_test::checkRefreshControls(*this);
}

TEST_F(GuiToolkitX11Test, PaintFillsTheWindowAndErasesUnderEachControl) {
  RecordingControl* round = add("O", 100, 40, 40, 30, 2, true);
  round->makeOval();
  RecordingControl* framed = add("F", 150, 40, 30, 20, 3, true);
  framed->framed = true;
  expose();
  const X11EditorHost::Pixels pixels = host->pixels();
  EXPECT_EQ(pixels.at(5, 5), kWindowGrey);  // window colour
  EXPECT_EQ(pixels.at(10, 10), kLight);     // rectangle erase covers the edges
  EXPECT_EQ(pixels.at(29, 29), kLight);
  EXPECT_EQ(pixels.at(30, 30), kWindowGrey);
  EXPECT_EQ(pixels.at(101, 41), kWindowGrey);  // outside the ellipse
  EXPECT_EQ(pixels.at(120, 55), kLight);       // inside it
  EXPECT_EQ(pixels.at(100, 55), kBlack);       // its outline
  // A one-pixel frame just inside the rectangle, exactly.
  for (int y = 38; y < 62; ++y)
    for (int x = 148; x < 182; ++x) {
      const bool outside = x < 150 || x >= 180 || y < 40 || y >= 60;
      const bool edge = !outside && (x == 150 || x == 179 || y == 40 || y == 59);
      ASSERT_EQ(pixels.at(x, y), outside ? kWindowGrey : edge ? kBlack : kLight) << x << "," << y;
    }
}

TEST_F(GuiToolkitX11Test, TextIsCentredAsDrawTextCentresItAndClippedToItsBox) {
  struct Case {
    const char* text;
    int x, y, width, height;
  };
  // Even and odd slack both ways, a box exactly the text's size, and text
  // wider than its box.
  const Case cases[] = {{"Lo", 10, 10, 40, 20},        {"Mod Amt", 10, 40, 60, 20},  {"100", 80, 10, 41, 21},
                        {"7", 80, 40, 7, 13},          {"Release", 130, 10, 30, 20}, {"Hi", 130, 40, 15, 11},
                        {"Grumvald'", 10, 70, 180, 30}};
  std::vector<RecordingControl*> boxes;
  for (const Case& c : cases) {
    RecordingControl* box = add("T", c.x, c.y, c.width, c.height, -1, true);
    box->text = c.text;
    boxes.push_back(box);
  }
  expose();
  const X11EditorHost::Pixels pixels = host->pixels();
  const GuiFont& font = guiFont;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int length = static_cast<int>(std::strlen(c.text));
    const int originX = (2 * c.x + c.width - length * font.cellWidth) / 2;
    const int originY = c.y + c.height / 2 - font.cellHeight / 2;
    int ink = 0;
    for (int y = c.y; y < c.y + c.height; ++y)
      for (int x = c.x; x < c.x + c.width; ++x) {
        bool expected = false;
        const int column = x - originX, row = y - originY;
        if (column >= 0 && column < length * font.cellWidth && row >= 0 && row < font.cellHeight) {
          const uint16_t* rows = font.glyph(c.text[column / font.cellWidth]);
          expected = rows && (rows[row] >> (column % font.cellWidth) & 1u);
        }
        ink += expected;
        ASSERT_EQ(pixels.at(x, y), expected ? kBlack : kLight) << x << "," << y;
      }
    EXPECT_GT(ink, 0);
    // Nothing outside the box: its surroundings keep the window colour.
    for (int x = c.x - 1; x <= c.x + c.width; ++x) {
      EXPECT_EQ(pixels.at(x, c.y - 1), kWindowGrey) << x;
      EXPECT_EQ(pixels.at(x, c.y + c.height), kWindowGrey) << x;
    }
  }
}

TEST_F(GuiToolkitX11Test, PointerInputRedrawsOnlyDirtyControlsAndExposureRedrawsAll) {
  const int aDraws = a->draws, bDraws = b->draws;
  EXPECT_GE(aDraws, 1);  // open painted the window
  host->move(100, 100);
  EXPECT_EQ(a->draws, aDraws);
  host->move(20, 20);  // entering marks A dirty
  EXPECT_EQ(a->draws, aDraws + 1);
  EXPECT_EQ(b->draws, bDraws);
  expose();
  EXPECT_EQ(a->draws, aDraws + 2);
  EXPECT_EQ(b->draws, bDraws + 1);
  // An idle with nothing to do draws nothing.
  host->idle();
  EXPECT_EQ(a->draws, aDraws + 2);
  EXPECT_EQ(b->draws, bDraws + 1);
}

TEST_F(GuiToolkitX11Test, AChangeFromTheHostIsDrawnAtTheNextIdle) {
  plugin->setParameter(1, 0.3f);
  const int bDraws = b->draws;
  EXPECT_TRUE(b->isDirty());
  host->idle();
  EXPECT_EQ(b->draws, bDraws + 1);
}

TEST_F(GuiToolkitX11Test, CloseDestroysTheWindowAndOpenMakesANewOne) {
  const Window first = host->editorWindow();
  ASSERT_NE(first, 0u);
  host->closeEditor();
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(editor->getWindow(), 0u);
  EXPECT_EQ(host->editorWindow(), 0u);
  ASSERT_TRUE(host->openEditor());
  EXPECT_TRUE(editor->isOpen());
  EXPECT_EQ(host->editorWindow(), editor->getWindow());
  host->move(20, 20);
  EXPECT_EQ(takeLog(), Log{"A:enter"});

  // A second editor open at the same time, on its own connection.
  FakePlugin otherPlugin;
  auto* other = new GuiEditor(otherPlugin.model(), 100, 50);
  otherPlugin.attach(other);
  other->addControl(new RecordingControl("X", 10, 10, 20, 20, log), 0, true);
  {
    X11EditorHost otherHost(otherPlugin.getAeffect());
    ASSERT_TRUE(otherHost.openEditor());
    otherHost.move(20, 20);
    EXPECT_EQ(takeLog(), Log{"X:enter"});
    host->closeEditor();
    otherHost.move(21, 21);
    otherHost.move(50, 40);
    EXPECT_EQ(takeLog(), Log{"X:leave"});
    ASSERT_TRUE(host->openEditor());
    host->move(50, 20);
    EXPECT_EQ(takeLog(), Log{"B:enter"});
    otherHost.closeEditor();
  }
}

TEST_F(GuiToolkitX11Test, ClosingDuringADragLeavesNoCaptureForTheNextWindow) {
  host->move(20, 20);
  host->press(20, 20);
  host->closeEditor();
  ASSERT_TRUE(host->openEditor());
  takeLog();
  host->move(50, 20);
  EXPECT_EQ(takeLog(), Log{"B:enter"});
  host->release(50, 20);
}

// The host's own error handler, counting what reaches it.
int hostErrors = 0;
int countingHandler(Display* /*display*/, XErrorEvent* /*event*/) {
  ++hostErrors;
  return 0;
}

TEST_F(GuiToolkitX11Test, ErrorsOnTheEditorsConnectionNeverReachTheHostsHandler) {
  const XErrorHandler previous = XSetErrorHandler(countingHandler);
  hostErrors = 0;
  // The host's own connection still reports to the host's handler.
  XDestroyWindow(host->connection(), 0x7FFFFF);
  XSync(host->connection(), False);
  EXPECT_EQ(hostErrors, 1);

  // The host destroys the parent first, and the editor's window with it,
  // then closes the editor: destroying that window again is a BadWindow on
  // the editor's connection.
  host->destroyParent();
  host->closeEditor();
  EXPECT_FALSE(editor->isOpen());
  // Again, with a host change, idle and input in between.
  ASSERT_TRUE(host->openEditor());
  host->destroyParent();
  plugin->setParameter(0, 0.6f);
  host->idle();
  host->closeEditor();
  EXPECT_EQ(hostErrors, 1);
  ASSERT_TRUE(host->openEditor());
  takeLog();
  host->move(20, 20);
  EXPECT_EQ(takeLog(), Log{"A:enter"});
  EXPECT_EQ(XSetErrorHandler(previous), countingHandler);
}

TEST_F(GuiToolkitX11Test, OpenRefusesAParentThatIsNoWindowAndStaysClosed) {
  host->closeEditor();
  for (const uintptr_t parent : {uintptr_t{0}, uintptr_t{0x7FFFFF}}) {
    SCOPED_TRACE(parent);
    EXPECT_FALSE(editor->open(reinterpret_cast<void*>(parent)));
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getWindow(), 0u);
    editor->idle();
    editor->close();
  }
  ASSERT_TRUE(host->openEditor());
}

TEST(GuiToolkitX11NoDisplayTest, OpenWithoutADisplayAnswersFalse) {
  FakePlugin plugin;
  auto* editor = new GuiEditor(plugin.model(), 50, 50);
  plugin.attach(editor);
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::setenv("DISPLAY", ":9999", 1);
  EXPECT_FALSE(editor->open(reinterpret_cast<void*>(uintptr_t{0x1234})));
  EXPECT_FALSE(editor->isOpen());
  ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
