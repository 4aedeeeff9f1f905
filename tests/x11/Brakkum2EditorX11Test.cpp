// Brakkum2's bitmap editor on X11, loaded from the finished library and used
// through real pointer events: what the window shows, checked pixel for
// pixel against the bitmap files the library compiled in, and what the
// user's changes reach at the host callback. The cases are those of the
// Windows test (tests/wine/Brakkum2EditorTest.cpp); host changes, from any
// thread, show at the next idle.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BitmapFile.h"
#include "EditorCases.h"
#include "X11EditorSession.h"

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

using namespace editor_cases;

constexpr int kWidth = 329;
constexpr int kHeight = 594;

std::string resource(const char* name) {
  return std::string(BRAKKUM2_RES_DIR) + "/" + name;
}

bool isBlack(uint32_t colour) {
  return colour == 0;
}

class Brakkum2EditorX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(mask.loaded() && background.loaded() && switchFrames.loaded() && strip.loaded());
  }

  float parameter(int index) { return session.plugin().getParameter(index); }
  void hostSets(int index, float value) { session.plugin().setParameter(index, value); }
  std::vector<HostRequest> takeAutomations() { return session.takeAutomations(); }

  // Pixels of the knob at (x, y) that differ from what it must show: inside
  // the mask's disc the strip's frame, outside it the background (or, when
  // given, the colour the window showed there before).
  int knobMismatches(const X11EditorHost::Pixels& shown, int x, int y, int frame,
                     const uint32_t* around = nullptr) const {
    int wrong = 0;
    for (int dy = 0; dy < kKnob; ++dy)
      for (int dx = 0; dx < kKnob; ++dx) {
        const uint32_t outside = around ? *around : background.at(x + dx, y + dy);
        const uint32_t expected = isBlack(mask.at(dx, dy)) ? strip.at(dx, frame * kKnob + dy) : outside;
        wrong += shown.at(x + dx, y + dy) != expected;
      }
    return wrong;
  }
  int discPixelsNot(const X11EditorHost::Pixels& shown, int x, int y, uint32_t colour) const {
    int wrong = 0;
    for (int dy = 0; dy < kKnob; ++dy)
      for (int dx = 0; dx < kKnob; ++dx)
        if (isBlack(mask.at(dx, dy))) wrong += shown.at(x + dx, y + dy) != colour;
    return wrong;
  }
  // Pixels of the switch in column that differ from frame 0 (lit) or 1.
  int switchMismatches(const X11EditorHost::Pixels& shown, int column, int frame) const {
    int wrong = 0;
    for (int dy = 0; dy < kSwitchHeight; ++dy)
      for (int dx = 0; dx < kSwitchWidth; ++dx)
        wrong += shown.at(switchX(column) + dx, kSwitchY + dy) != switchFrames.at(dx, frame * kSwitchHeight + dy);
    return wrong;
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
  const int x = knobX(0), y = knobY(0);
  const uint32_t paint = 0xFF00FF;
  hostSets(0, 0.5f);
  session.idle();
  ASSERT_EQ(knobMismatches(session.pixels(), x, y, 31), 0);
  paintOver(x, y, kKnob, kKnob, paint);

  hostSets(0, 0.505f);  // frame 31 still: not drawn
  session.idle();
  EXPECT_EQ(parameter(0), 0.505f);
  EXPECT_EQ(discPixelsNot(session.pixels(), x, y, paint), 0);

  hostSets(0, 0.52f);  // frame 32: drawn through the mask, the corners kept
  session.idle();
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 32, &paint), 0);
}

// Drags one pixel per move and checks the parameter after each step.
void expectDrag(X11EditorSession& session, int index, int x, int y, const std::vector<SnapStep>& steps) {
  session.press(x, y);
  int at = 0;
  for (const SnapStep& step : steps) {
    while (at != step.pixelsDown) {
      at += step.pixelsDown > at ? 1 : -1;
      session.move(x, y + at);
    }
    SCOPED_TRACE(step.pixelsDown);
    const float value = session.plugin().getParameter(index);
    if (step.exact)
      EXPECT_EQ(value, step.value);
    else
      EXPECT_NEAR(value, step.value, 1e-6f);
  }
  session.release(x, y + at);
}

TEST_F(Brakkum2EditorX11Test, DraggingDownHoldsAKnobAtZeroUntilThePointerComesBackSevenPixels) {
  const int x = knobX(0) + 12, y = knobY(0) + 12;  // voice 1 pitch: parameter 0
  hostSets(0, 0.1f);
  session.move(x, y);
  session.plugin().clearRequests();
  expectDrag(session, 0, x, y, kZeroSnapFromOneTenth);
  // Every change reached the host as automation of parameter 0; the held
  // pixels sent nothing.
  const std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), kZeroSnapAutomations);
  for (const HostRequest& request : automations) EXPECT_EQ(request.index, 0);
  EXPECT_EQ(automations[13].opt, 0.0f);
}

TEST_F(Brakkum2EditorX11Test, DraggingAPanKnobThroughTheMiddleHoldsItAtOneHalf) {
  const int x = knobX(5) + 12, y = knobY(12) + 12;  // voice 6 pan: parameter 82
  hostSets(82, 0.6f);
  expectDrag(session, 82, x, y, kPanSnapFromSixTenths);
  // The knob shows the value it was left at.
  EXPECT_EQ(knobMismatches(session.pixels(), knobX(5), knobY(12), frameOf(parameter(82))), 0);
}

TEST_F(Brakkum2EditorX11Test, DraggingUpStopsAtOneAndTheWheelChangesNothing) {
  const int x = knobX(1) + 12, y = knobY(1) + 12;  // parameter 15
  hostSets(15, 0.9f);
  session.plugin().clearRequests();
  session.press(x, y);
  session.move(x, y - 40);
  session.move(x, y - 60);
  session.move(x, y - 80);
  session.release(x, y - 80);
  EXPECT_EQ(parameter(15), 1.0f);
  EXPECT_EQ(takeAutomations().size(), 1u);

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
  hostSets(0, 0.5f);
  session.plugin().clearRequests();
  session.press(91, 29);
  session.move(91, 9);
  session.release(91, 9);
  EXPECT_EQ(parameter(0), 0.5f);
  EXPECT_TRUE(takeAutomations().empty());

  session.press(92, 30);
  session.move(92, 20);
  session.release(92, 20);
  const std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_NEAR(automations[0].opt, 0.55f, 1e-6f);
  EXPECT_EQ(parameter(0), automations[0].opt);
}

TEST_F(Brakkum2EditorX11Test, TheColumnTwoSwitchTogglesParameter35WithoutAutomation) {
  const int x = 180, y = 327;
  hostSets(35, 0.0f);
  session.idle();
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 0), 0);  // lit: low pass
  session.plugin().clearRequests();

  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(35), 1.0f);
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 1), 0);  // unlit: high pass
  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(35), 0.0f);
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 0), 0);
  EXPECT_TRUE(takeAutomations().empty());

  // Released outside the switch: no toggle.
  session.press(x, y);
  session.move(x, y + 18);  // between the switch and the knob below it
  session.release(x, y + 18);
  EXPECT_EQ(parameter(35), 0.0f);
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 0), 0);
  // Released outside the window: no toggle either.
  session.press(x, y);
  session.move(x, kHeight + 40);
  session.release(x, kHeight + 40);
  EXPECT_EQ(parameter(35), 0.0f);

  // Exactly one half: shown lit, and a click leaves it.
  hostSets(35, 0.5f);
  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(35), 0.5f);
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 0), 0);
  hostSets(35, 0.75f);
  session.idle();
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 1), 0);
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
  const int x = knobX(4), y = knobY(13);  // parameter 69
  std::vector<uint8_t> bank = session.plugin().getChunk(false);
  ASSERT_EQ(bank.size(), 1440u);
  const int program = static_cast<int>(session.plugin().program());
  const float full = 1.0f;
  std::memcpy(bank.data() + program * 360 + 24 + 4 * 69, &full, sizeof(full));
  hostSets(69, 0.0f);
  session.idle();
  ASSERT_EQ(knobMismatches(session.pixels(), x, y, 0), 0);
  ASSERT_EQ(session.plugin().setChunk(bank, false), 1440);
  session.idle();
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 63), 0);

  session.plugin().setProgram(program == 3 ? 0 : 3);
  session.idle();
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, frameOf(parameter(69))), 0);
  EXPECT_EQ(pictureMismatches(session.pixels()), 0);
}

TEST_F(Brakkum2EditorX11Test, CloseAndReopenShowTheSameEditor) {
  hostSets(40, 0.3f);  // changed while open
  session.idle();
  const X11EditorHost::Pixels before = session.pixels();
  session.closeEditor();
  hostSets(41, 0.8f);  // changed while closed
  ASSERT_TRUE(session.openEditor());
  const X11EditorHost::Pixels after = session.pixels();
  EXPECT_EQ(knobMismatches(after, knobX(2), knobY(13), frameOf(0.8f)), 0);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (x < knobX(2) || x >= knobX(2) + kKnob || y < knobY(13) || y >= knobY(13) + kKnob)
        differing += after.at(x, y) != before.at(x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
