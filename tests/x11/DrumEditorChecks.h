// Checks of Trommex's editor that read the same on every window system. Each
// takes the test's editor session, which presses, moves and releases the
// pointer at window points, and hands over the automations the host heard.
#pragma once

#include <gtest/gtest.h>

#include "EditorCases.h"

namespace editor_cases {

// Voice 1's "Pitch" box (parameter 0) dragged from 0.5 through the drag
// table, then over the whole range, then from just above zero, where a
// change below a thousandth is dropped.
template <class Session>
void checkValueBoxDrag(Session& session) {
  auto parameter = [&session](int index) { return session.plugin().getParameter(index); };
  const int x = kColumnX[0] + 20, y = kRowY[0] + 10;
  session.plugin().setParameter(0, 0.5f);
  session.plugin().clearRequests();
  session.press(x, y);
  for (const ValueBoxStep& step : kValueBoxDrag) {
    SCOPED_TRACE(step.pixelsDown);
    const float before = parameter(0);
    session.move(x, y + step.pixelsDown);
    const auto automations = session.takeAutomations();
    if (step.reported) {
      ASSERT_EQ(automations.size(), 1u);
      EXPECT_EQ(automations[0].index, 0);
      EXPECT_EQ(automations[0].opt, step.value);
      EXPECT_EQ(parameter(0), step.value);
    } else {
      EXPECT_TRUE(automations.empty());
      EXPECT_EQ(parameter(0), before);
    }
  }
  session.release(x, y + 400);

  // 200 pixels cover the whole range.
  session.press(x, y);
  session.move(x, y - 200);
  auto automations = session.takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 1.0f);
  session.release(x, y - 200);

  // Changes below a thousandth are dropped: 0.0004 dragged down stays.
  session.plugin().setParameter(0, 0.0004f);
  session.press(x, y);
  session.move(x, y + 1);
  EXPECT_TRUE(session.takeAutomations().empty());
  EXPECT_EQ(parameter(0), 0.0004f);
  session.move(x, y);  // one pixel up from the last position
  automations = session.takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 0.0004f + 0.005f);
  session.release(x, y);
}

}  // namespace editor_cases
