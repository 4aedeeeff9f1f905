// Checks of the toolkit's routing and parameter binding that read the same
// on every window system. Each takes the test's fixture, which has two
// recording controls A (10..29, 10..29, parameter 0) and B (40..59, 10..29,
// parameter 1) in a 200 x 120 editor over a FakePlugin, a log of what the
// controls heard ("A:enter", "B:wheel 1"), add() for more controls, and the
// pointer moved, pressed and released in window points. `held(bool)` is the
// window system's own check of whether the editor holds the pointer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FakePlugin.h"

namespace toolkit_test {

using Log = std::vector<std::string>;

// The strict hit test leaves a control's left column and top row outside
// (A covers x 10..29 and y 10..29: x 10 and y 10 miss it).
template <class Test, class Held>
void checkHitTest(Test& t, Held&& held) {
  struct Case {
    int x, y;
    bool hit;
  };
  const Case cases[] = {{10, 20, false}, {11, 20, true}, {20, 10, false}, {20, 11, true}, {29, 20, true},
                        {30, 20, false}, {20, 29, true}, {20, 30, false}, {11, 11, true}, {10, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    t.pointerMove(c.x, c.y);
    t.takeLog();
    t.pointerPress(c.x, c.y);
    held(c.hit);
    t.pointerRelease(c.x, c.y);
    held(false);
    const std::string at = std::to_string(c.x) + "," + std::to_string(c.y);
    // Pressed and released in place: down, up, then the end of the drag.
    const Log expected = c.hit ? Log{"A:down 0 " + at, "A:up 0 " + at, "A:dragEnd"} : Log{};
    EXPECT_EQ(t.takeLog(), expected);
  }
}

template <class Test>
void checkLeaveBeforeEnter(Test& t) {
  t.pointerMove(20, 20);
  EXPECT_EQ(t.takeLog(), Log{"A:enter"});
  t.pointerMove(21, 20);
  EXPECT_EQ(t.takeLog(), Log{});
  t.pointerMove(50, 20);  // straight onto B: only the leave
  EXPECT_EQ(t.takeLog(), Log{"A:leave"});
  t.pointerMove(51, 20);
  EXPECT_EQ(t.takeLog(), Log{"B:enter"});
  t.pointerMove(100, 100);
  EXPECT_EQ(t.takeLog(), Log{"B:leave"});
  t.pointerMove(101, 100);
  EXPECT_EQ(t.takeLog(), Log{});
}

// The control pressed gets every drag, beyond the window too, and the
// release; no other control is entered until it is released.
template <class Test, class Held>
void checkCapturedDrag(Test& t, Held&& held) {
  t.pointerMove(20, 20);
  t.pointerPress(20, 20);
  held(true);
  t.takeLog();
  t.pointerMove(50, 20);
  EXPECT_EQ(t.takeLog(), (Log{"A:drag 50,20", "A:leave"}));
  t.pointerMove(51, 20);
  EXPECT_EQ(t.takeLog(), Log{"A:drag 51,20"});
  t.pointerMove(-5, -3);  // beyond the window's top-left corner
  EXPECT_EQ(t.takeLog(), Log{"A:drag -5,-3"});
  t.pointerMove(51, 20);
  t.takeLog();
  t.pointerRelease(51, 20);  // released over B: only A hears of it
  EXPECT_EQ(t.takeLog(), Log{"A:dragEnd"});
  held(false);
  t.pointerMove(52, 20);
  EXPECT_EQ(t.takeLog(), Log{"B:enter"});
}

// A host change within the tolerance leaves the control alone; nothing is
// bound to "no parameter".
template <class Test>
void checkHostChangeTolerance(Test& t) {
  auto* unbound = t.add("U", 100, 60, 20, 20, -1, true);
  t.plugin->setParameter(0, 0.5f);
  EXPECT_EQ(t.takeLog(), Log{"A:set " + std::to_string(0.5f)});
  t.plugin->setParameter(0, 0.50009f);
  t.plugin->setParameter(0, 0.49991f);
  EXPECT_EQ(t.takeLog(), Log{});
  t.plugin->setParameter(0, 0.5002f);
  EXPECT_EQ(t.takeLog(), Log{"A:set " + std::to_string(0.5002f)});
  t.plugin->setParameter(-1, 0.7f);
  EXPECT_EQ(t.takeLog(), Log{});
  EXPECT_EQ(unbound->getValue(), 0.0f);
}

// A user's change reaches the plug-in once (automated where the control
// automates) and the other control of its parameter shows it; drawn(twin):
// the window system's own check that the twin is drawn.
template <class Test, class Drawn>
void checkUserChange(Test& t, Drawn&& drawn) {
  auto* twin = t.add("T", 100, 60, 20, 20, 0, false);
  t.a->userChange(0.25f);
  EXPECT_EQ(t.plugin->setCalls, (std::vector<std::pair<int, float>>{{0, 0.25f}}));
  EXPECT_EQ(automations, (std::vector<std::pair<int, float>>{{0, 0.25f}}));
  // A already holds the value; only the twin is set.
  EXPECT_EQ(t.takeLog(), (Log{"A:set " + std::to_string(0.25f), "T:set " + std::to_string(0.25f)}));
  EXPECT_TRUE(twin->isDirty());
  drawn(*twin);

  // Not automating: setParameter only, the host records no automation.
  twin->userChange(0.75f);
  EXPECT_EQ(t.plugin->setCalls.back(), (std::pair<int, float>{0, 0.75f}));
  EXPECT_EQ(automations.size(), 1u);
  EXPECT_EQ(t.a->getValue(), 0.75f);
}

template <class Test>
void checkRefreshControls(Test& t) {
  t.add("U", 100, 60, 20, 20, -1, true);
  t.plugin->stored[0] = 0.125f;
  t.plugin->stored[1] = 0.875f;
  t.editor->refreshControls();
  EXPECT_EQ(t.takeLog(), (Log{"A:set " + std::to_string(0.125f), "B:set " + std::to_string(0.875f),
                              "U:set " + std::to_string(0.0f)}));
  EXPECT_TRUE(t.plugin->setCalls.empty());
}

}  // namespace toolkit_test
