// Brakkum2's bitmap editor on X11, loaded from the finished library and used
// through real pointer events: what the window shows, checked pixel for
// pixel against the bitmap files the library compiled in, and what the
// user's changes reach at the host callback. The cases are those of the
// Windows test (tests/wine/Brakkum2EditorTest.cpp); host changes, from any
// thread, show at the next idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "BitmapFile.h"
#include "Brakkum2EditorChecks.h"
#include "EditorCases.h"
#include "X11EditorSession.h"

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

using namespace editor_cases;

constexpr int kWidth = kBrakkum2Width;
constexpr int kHeight = kBrakkum2Height;

std::string resource(const char* name) {
  return std::string(BRAKKUM2_RES_DIR) + "/" + name;
}

class Brakkum2EditorX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(pictures.loaded());
  }

  float parameter(int index) { return session.plugin().getParameter(index); }
  void hostSets(int index, float value) { session.plugin().setParameter(index, value); }
  std::vector<HostRequest> takeAutomations() { return session.takeAutomations(); }

  int knobMismatches(const X11EditorHost::Pixels& shown, int x, int y, int frame) const {
    return pictures.knobMismatches(shown, x, y, frame);
  }
  int switchMismatches(const X11EditorHost::Pixels& shown, int column, int frame) const {
    return pictures.switchMismatches(shown, column, frame);
  }
  // Host changes show at the next idle.
  std::function<void()> settle() {
    return [this] { session.idle(); };
  }
  // Pixels of the whole window that differ from the background with every
  // control showing its parameter's value.
  int pictureMismatches(const X11EditorHost::Pixels& shown) {
    std::vector<bool> covered(static_cast<size_t>(kWidth * kHeight), false);
    auto cover = [&](int x, int y, int w, int h) {
      for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) covered[static_cast<size_t>((y + dy) * kWidth + x + dx)] = true;
    };
    int wrong = 0;
    for (int column = 0; column < 6; ++column) {
      cover(switchX(column), kSwitchY, kSwitchWidth, kSwitchHeight);
      wrong += switchMismatches(shown, column, parameter(column * 14 + kSwitchRow) > 0.5f ? 1 : 0);
      for (int row = 0; row < 14; ++row) {
        if (row == kSwitchRow) continue;
        cover(knobX(column), knobY(row), kKnob, kKnob);
        wrong += knobMismatches(shown, knobX(column), knobY(row), frameOf(parameter(column * 14 + row)));
      }
    }
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (!covered[static_cast<size_t>(y * kWidth + x)]) wrong += shown.at(x, y) != background.at(x, y);
    return wrong;
  }
  // Paints a rectangle of the editor's window from the host's connection:
  // whatever draws there afterwards shows up.
  void paintOver(int x, int y, int width, int height, uint32_t colour) {
    Display* display = session.editor().connection();
    GC gc = XCreateGC(display, session.editor().editorWindow(), 0, nullptr);
    XSetForeground(display, gc, colour);
    XFillRectangle(display, session.editor().editorWindow(), gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFreeGC(display, gc);
    XSync(display, False);
  }

  X11EditorSession session{BRAKKUM2_PATH};
  BitmapFile mask{resource("knob-mask.bmp")};
  BitmapFile background{resource("background.bmp")};
  BitmapFile switchFrames{resource("switch.bmp")};
  BitmapFile strip{resource("knob-strip.bmp")};
  const Brakkum2Pictures<BitmapFile, uint32_t> pictures{mask, background, switchFrames, strip};
};

TEST_F(Brakkum2EditorX11Test, TheRectangleIsTheWindowsOneAndThePictureFillsTheWindowForEveryProgram) {
  ERect* rect = nullptr;
  ASSERT_EQ(session.plugin().dispatch(effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->bottom, kHeight);
  EXPECT_EQ(rect->right, kWidth);
  EXPECT_EQ(background.width, kWidth);
  EXPECT_EQ(background.height, kHeight);
  for (int program = 0; program < 4; ++program) {
    SCOPED_TRACE(program);
    session.plugin().setProgram(program);
    session.idle();
    EXPECT_EQ(pictureMismatches(session.pixels()), 0);
    session.repaint();
    EXPECT_EQ(pictureMismatches(session.pixels()), 0);
  }
}

TEST_F(Brakkum2EditorX11Test, AKnobShowsTheFrameItsValueSelectsAtTheNextIdle) {
  std::vector<FrameCase> cases = kKnobFrames;
  // Every frame of the strip, from just above the value that first selects it.
  for (int frame = 0; frame < kFrames; ++frame)
    cases.push_back({std::nextafter(static_cast<float>(frame) / 63.0f, 1.0f), frame});
  const int x = knobX(2), y = knobY(3);  // parameter 31
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.value);
    const int before = frameOf(parameter(31));
    hostSets(31, c.value);
    // Held within 0 to 1 as the plug-in takes it.
    EXPECT_EQ(parameter(31), std::clamp(c.value, 0.0f, 1.0f));
    // Not drawn by the host's call, but by the next idle.
    EXPECT_EQ(knobMismatches(session.pixels(), x, y, before), 0);
    session.idle();
    EXPECT_EQ(knobMismatches(session.pixels(), x, y, c.frame), 0);
    session.repaint();
    EXPECT_EQ(knobMismatches(session.pixels(), x, y, c.frame), 0);
  }
}

TEST_F(Brakkum2EditorX11Test, AKnobIsDrawnAgainOnlyWhenItsFrameChanges) {
  checkKnobDrawnOnlyOnANewFrame(
      session, pictures, 0xFF00FFu,
      [this](int x, int y, int width, int height, uint32_t colour) { paintOver(x, y, width, height, colour); },
      settle());
}

TEST_F(Brakkum2EditorX11Test, DraggingDownHoldsAKnobAtZeroUntilThePointerComesBackSevenPixels) {
  checkZeroSnap(session);
}

TEST_F(Brakkum2EditorX11Test, DraggingAPanKnobThroughTheMiddleHoldsItAtOneHalf) {
  checkPanSnap(session, pictures);
}

TEST_F(Brakkum2EditorX11Test, DraggingUpStopsAtOneAndTheWheelChangesNothing) {
  checkDragUpStopsAtOne(session);
  const int x = knobX(1) + 12, y = knobY(1) + 12;  // parameter 15

  const float switchBefore = parameter(21);
  session.editor().takeParentButtonPresses();
  session.wheel(x, y, -1);
  session.wheel(switchX(1) + 12, kSwitchY + 8, 1);
  session.wheel(5, 5, 2);  // over the background
  EXPECT_EQ(parameter(15), 1.0f);
  EXPECT_EQ(parameter(21), switchBefore);
  EXPECT_TRUE(takeAutomations().empty());
  EXPECT_EQ(session.editor().takeParentButtonPresses(), 0);
}

TEST_F(Brakkum2EditorX11Test, TheKnobsTopLeftPixelIsOutsideItAndTheNextOneInside) {
  checkKnobEdge(session, [](bool) {});
}

TEST_F(Brakkum2EditorX11Test, TheColumnTwoSwitchTogglesParameter35WithoutAutomation) {
  checkSwitchToggle(session, pictures, settle());
}

TEST_F(Brakkum2EditorX11Test, ChangesFromAnotherThreadAreDrawnAtTheNextIdle) {
  const int x = knobX(0), y = knobY(0);
  hostSets(0, 0.0f);
  session.idle();
  ASSERT_EQ(knobMismatches(session.pixels(), x, y, 0), 0);

  // A host automating from its audio thread.
  std::thread([&] { session.plugin().setParameter(0, 1.0f); }).join();
  EXPECT_EQ(parameter(0), 1.0f);
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 0), 0);  // nothing drawn on that thread
  session.idle();
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 63), 0);

  // A program change from that thread: every control, at the next idle.
  std::thread([&] { session.plugin().setProgram(2); }).join();
  session.idle();
  EXPECT_EQ(pictureMismatches(session.pixels()), 0);
}

TEST_F(Brakkum2EditorX11Test, ALoadedChunkAndAProgramChangeShowAtTheNextIdle) {
  checkLoadedChunkShows(session, pictures, settle());
  EXPECT_EQ(pictureMismatches(session.pixels()), 0);
}

TEST_F(Brakkum2EditorX11Test, CloseAndReopenShowTheSameEditor) {
  checkCloseAndReopen(session, pictures, settle(), [this] { return session.openEditor(); });
}

}  // namespace
