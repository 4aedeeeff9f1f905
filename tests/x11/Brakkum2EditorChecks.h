// Checks of Brakkum2's bitmap editor that read the same on every window
// system. Brakkum2Pictures compares what a window shows with the artwork
// (the mask, background, switch and knob-strip bitmaps as the window system
// reads them, each with at(x, y) giving a colour, black being 0); the checks
// take the test's editor session, which presses, moves and releases the
// pointer and hands over the automations the host heard, and settle(),
// which lets the window system draw what a host change asks for (at once on
// Windows, at the next idle on X11).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EditorCases.h"

namespace editor_cases {

constexpr int kBrakkum2Width = 329;
constexpr int kBrakkum2Height = 594;

template <class Bitmap, class Colour>
class Brakkum2Pictures {
 public:
  Brakkum2Pictures(const Bitmap& mask, const Bitmap& background, const Bitmap& switchFrames, const Bitmap& strip)
      : mask(mask), background(background), switchFrames(switchFrames), strip(strip) {}

  bool loaded() const { return mask.loaded() && background.loaded() && switchFrames.loaded() && strip.loaded(); }

  // Pixels of the knob at (x, y) that differ from what it must show: inside
  // the mask's disc the strip's frame, outside it the background (or, when
  // given, the colour the window showed there before).
  template <class Pixels>
  int knobMismatches(const Pixels& shown, int x, int y, int frame, const Colour* around = nullptr) const {
    int wrong = 0;
    for (int dy = 0; dy < kKnob; ++dy)
      for (int dx = 0; dx < kKnob; ++dx) {
        const Colour outside = around ? *around : background.at(x + dx, y + dy);
        const Colour expected = inDisc(dx, dy) ? strip.at(dx, frame * kKnob + dy) : outside;
        wrong += shown.at(x + dx, y + dy) != expected;
      }
    return wrong;
  }
  // Pixels of the knob's disc that differ from one colour.
  template <class Pixels>
  int discPixelsNot(const Pixels& shown, int x, int y, Colour colour) const {
    int wrong = 0;
    for (int dy = 0; dy < kKnob; ++dy)
      for (int dx = 0; dx < kKnob; ++dx)
        if (inDisc(dx, dy)) wrong += shown.at(x + dx, y + dy) != colour;
    return wrong;
  }
  // Pixels of the switch in column that differ from frame 0 (lit) or 1.
  template <class Pixels>
  int switchMismatches(const Pixels& shown, int column, int frame) const {
    int wrong = 0;
    for (int dy = 0; dy < kSwitchHeight; ++dy)
      for (int dx = 0; dx < kSwitchWidth; ++dx)
        wrong += shown.at(switchX(column) + dx, kSwitchY + dy) != switchFrames.at(dx, frame * kSwitchHeight + dy);
    return wrong;
  }

  const Bitmap& mask;
  const Bitmap& background;
  const Bitmap& switchFrames;
  const Bitmap& strip;

 private:
  bool inDisc(int dx, int dy) const { return mask.at(dx, dy) == Colour{}; }
};

// Drags one pixel per move and checks the parameter after each step.
template <class Session>
void dragThroughSteps(Session& session, int index, int x, int y, const std::vector<SnapStep>& steps) {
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

// A knob painted over (paintOver(x, y, width, height, colour) on the
// window) is drawn again only when a host change selects another frame,
// then through the mask with the corners kept.
template <class Session, class Pictures, class Colour, class PaintOver, class Settle>
void checkKnobDrawnOnlyOnANewFrame(Session& session, const Pictures& pictures, Colour paint, PaintOver&& paintOver,
                                   Settle&& settle) {
  const int x = knobX(0), y = knobY(0);
  session.plugin().setParameter(0, 0.5f);
  settle();
  ASSERT_EQ(pictures.knobMismatches(session.pixels(), x, y, 31), 0);
  paintOver(x, y, kKnob, kKnob, paint);

  session.plugin().setParameter(0, 0.505f);  // frame 31 still: not drawn
  settle();
  EXPECT_EQ(session.plugin().getParameter(0), 0.505f);
  EXPECT_EQ(pictures.discPixelsNot(session.pixels(), x, y, paint), 0);

  session.plugin().setParameter(0, 0.52f);  // frame 32: drawn through the mask, the corners kept
  settle();
  EXPECT_EQ(pictures.knobMismatches(session.pixels(), x, y, 32, &paint), 0);
}

// Voice 1's pitch knob dragged down from 0.1 stays at zero until the
// pointer comes back seven pixels; every change reached the host as
// automation of parameter 0, the held pixels nothing.
template <class Session>
void checkZeroSnap(Session& session) {
  const int x = knobX(0) + 12, y = knobY(0) + 12;
  session.plugin().setParameter(0, 0.1f);
  session.move(x, y);
  session.plugin().clearRequests();
  dragThroughSteps(session, 0, x, y, kZeroSnapFromOneTenth);
  const auto automations = session.takeAutomations();
  ASSERT_EQ(automations.size(), kZeroSnapAutomations);
  for (const auto& request : automations) EXPECT_EQ(request.index, 0);
  EXPECT_EQ(automations[13].opt, 0.0f);
}

// Voice 6's pan knob dragged through the middle holds at one half, and
// shows the value it was left at.
template <class Session, class Pictures>
void checkPanSnap(Session& session, const Pictures& pictures) {
  const int x = knobX(5) + 12, y = knobY(12) + 12;  // parameter 82
  session.plugin().setParameter(82, 0.6f);
  dragThroughSteps(session, 82, x, y, kPanSnapFromSixTenths);
  EXPECT_EQ(pictures.knobMismatches(session.pixels(), knobX(5), knobY(12), frameOf(session.plugin().getParameter(82))),
            0);
}

// Parameter 15's knob dragged far up stops at one, with one automation.
template <class Session>
void checkDragUpStopsAtOne(Session& session) {
  const int x = knobX(1) + 12, y = knobY(1) + 12;
  session.plugin().setParameter(15, 0.9f);
  session.plugin().clearRequests();
  session.press(x, y);
  session.move(x, y - 40);
  session.move(x, y - 60);
  session.move(x, y - 80);
  session.release(x, y - 80);
  EXPECT_EQ(session.plugin().getParameter(15), 1.0f);
  EXPECT_EQ(session.takeAutomations().size(), 1u);
}

// The knob's top-left pixel (91, 29) is outside it and the next one
// (92, 30) inside. afterPress(inside): the window system's own check of
// who took the pointer.
template <class Session, class AfterPress>
void checkKnobEdge(Session& session, AfterPress&& afterPress) {
  session.plugin().setParameter(0, 0.5f);
  session.plugin().clearRequests();
  session.press(91, 29);
  afterPress(false);
  session.move(91, 9);
  session.release(91, 9);
  EXPECT_EQ(session.plugin().getParameter(0), 0.5f);
  EXPECT_TRUE(session.takeAutomations().empty());

  session.press(92, 30);
  afterPress(true);
  session.move(92, 20);
  session.release(92, 20);
  const auto automations = session.takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_NEAR(automations[0].opt, 0.55f, 1e-6f);
  EXPECT_EQ(session.plugin().getParameter(0), automations[0].opt);
}

// Column 2's switch toggles parameter 35 between 0 (lit: low pass) and 1
// without automation; released off the switch or outside the window it
// stays; exactly one half shows lit and a click leaves it.
template <class Session, class Pictures, class Settle>
void checkSwitchToggle(Session& session, const Pictures& pictures, Settle&& settle) {
  auto parameter = [&session] { return session.plugin().getParameter(35); };
  const int x = 180, y = 327;
  session.plugin().setParameter(35, 0.0f);
  settle();
  EXPECT_EQ(pictures.switchMismatches(session.pixels(), 2, 0), 0);
  session.plugin().clearRequests();

  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(), 1.0f);
  EXPECT_EQ(pictures.switchMismatches(session.pixels(), 2, 1), 0);
  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(), 0.0f);
  EXPECT_EQ(pictures.switchMismatches(session.pixels(), 2, 0), 0);
  EXPECT_TRUE(session.takeAutomations().empty());

  session.press(x, y);
  session.move(x, y + 18);  // between the switch and the knob below it
  session.release(x, y + 18);
  EXPECT_EQ(parameter(), 0.0f);
  EXPECT_EQ(pictures.switchMismatches(session.pixels(), 2, 0), 0);
  session.press(x, y);
  session.move(x, kBrakkum2Height + 40);
  session.release(x, kBrakkum2Height + 40);
  EXPECT_EQ(parameter(), 0.0f);

  session.plugin().setParameter(35, 0.5f);
  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(), 0.5f);
  EXPECT_EQ(pictures.switchMismatches(session.pixels(), 2, 0), 0);
  session.plugin().setParameter(35, 0.75f);
  settle();
  EXPECT_EQ(pictures.switchMismatches(session.pixels(), 2, 1), 0);
}

// A bank chunk loaded with parameter 69 at full shows it; a program change
// shows the other program's value.
template <class Session, class Pictures, class Settle>
void checkLoadedChunkShows(Session& session, const Pictures& pictures, Settle&& settle) {
  const int x = knobX(4), y = knobY(13);  // parameter 69
  std::vector<uint8_t> bank = session.plugin().getChunk(false);
  ASSERT_EQ(bank.size(), 1440u);
  const int program = static_cast<int>(session.plugin().program());
  const float full = 1.0f;
  std::memcpy(bank.data() + program * 360 + 24 + 4 * 69, &full, sizeof(full));
  session.plugin().setParameter(69, 0.0f);
  settle();
  ASSERT_EQ(pictures.knobMismatches(session.pixels(), x, y, 0), 0);
  ASSERT_EQ(session.plugin().setChunk(bank, false), 1440);
  settle();
  EXPECT_EQ(pictures.knobMismatches(session.pixels(), x, y, 63), 0);

  session.plugin().setProgram(program == 3 ? 0 : 3);
  settle();
  EXPECT_EQ(pictures.knobMismatches(session.pixels(), x, y, frameOf(session.plugin().getParameter(69))), 0);
}

// Closed and opened again (reopen()), the editor shows what it showed and
// the change made while it was closed, nothing else.
template <class Session, class Pictures, class Settle, class Reopen>
void checkCloseAndReopen(Session& session, const Pictures& pictures, Settle&& settle, Reopen&& reopen) {
  session.plugin().setParameter(40, 0.3f);  // changed while open
  settle();
  const auto before = session.pixels();
  session.closeEditor();
  session.plugin().setParameter(41, 0.8f);  // changed while closed
  ASSERT_TRUE(reopen());
  const auto after = session.pixels();
  EXPECT_EQ(pictures.knobMismatches(after, knobX(2), knobY(13), frameOf(0.8f)), 0);
  int differing = 0;
  for (int y = 0; y < kBrakkum2Height; ++y)
    for (int x = 0; x < kBrakkum2Width; ++x)
      if (x < knobX(2) || x >= knobX(2) + kKnob || y < knobY(13) || y >= knobY(13) + kKnob)
        differing += after.at(x, y) != before.at(x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace editor_cases
