// Checks of Trommex's editor that read the same on every window system. Each
// takes the test's editor session, which presses, moves and releases the
// pointer at window points, and hands over the automations the host heard,
// or the window's pixels (at(x, y) gives a pixel in the window system's own
// colour values, named for each check in TrommexColours).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "EditorCases.h"

namespace editor_cases {

// Whether two rectangles of the window show the same pixels.
template <class Pixels>
bool samePixels(const Pixels& pixels, int x1, int y1, int x2, int y2, int width, int height) {
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx)
      if (pixels.at(x1 + dx, y1 + dy) != pixels.at(x2 + dx, y2 + dy)) return false;
  return true;
}

template <class Pixels, class Colour>
int countColour(const Pixels& pixels, int x, int y, int width, int height, Colour colour) {
  int count = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) count += pixels.at(x + dx, y + dy) == colour;
  return count;
}

// Trommex's colours as the window system's pixel values.
template <class Colour>
struct TrommexColours {
  Colour window;  // RGB(100, 150, 150)
  Colour light;   // RGB(250, 250, 250)
  Colour black;
};

// The grid: gaps in the window colour, framed value boxes, black labels
// with light text, the selector's button, and the note row (per-note build)
// or an empty band below the last row.
template <class Pixels, class Colour>
void checkGrid(const Pixels& pixels, const TrommexBuild& build, const TrommexColours<Colour>& colours) {
  // Gaps: left of the captions, between columns 4 and 5, between rows 5 and 6.
  EXPECT_EQ(countColour(pixels, 0, 0, 5, 350, colours.window), 5 * 350);
  EXPECT_EQ(countColour(pixels, 232, 25, 4, 290, colours.window), 4 * 290);
  EXPECT_EQ(countColour(pixels, 65, 125, 343, 10, colours.window), 343 * 10);

  // A value box: light inside a black frame, black digits.
  const int boxX = kColumnX[0], boxY = kRowY[0];
  for (int x = boxX; x < boxX + 40; ++x) {
    EXPECT_EQ(pixels.at(x, boxY), colours.black);
    EXPECT_EQ(pixels.at(x, boxY + 19), colours.black);
  }
  for (int y = boxY; y < boxY + 20; ++y) {
    EXPECT_EQ(pixels.at(boxX, y), colours.black);
    EXPECT_EQ(pixels.at(boxX + 39, y), colours.black);
  }
  const int inside = (40 - 2) * (20 - 2);
  EXPECT_GT(countColour(pixels, boxX + 1, boxY + 1, 38, 18, colours.light), inside / 2);
  EXPECT_GT(countColour(pixels, boxX + 1, boxY + 1, 38, 18, colours.black), 0);

  // Labels: black boxes with light text (column number "1", caption, title).
  struct Box {
    int x, y, width, height;
  };
  for (const Box& label : {Box{65, 5, 40, 20}, Box{5, 25, 60, 20}, Box{0, 350, 408, 30}}) {
    const int area = label.width * label.height;
    EXPECT_GT(countColour(pixels, label.x, label.y, label.width, label.height, colours.black), area / 2);
    EXPECT_GT(countColour(pixels, label.x, label.y, label.width, label.height, colours.light), 0);
    EXPECT_EQ(countColour(pixels, label.x, label.y, label.width, label.height, colours.window), 0);
  }

  // The selector's button: a black block at the right end inside the frame.
  EXPECT_EQ(countColour(pixels, kColumnX[0] + 29, kRowY[kFilterRow] + 1, 10, 18, colours.black), 10 * 18);

  // Below the last row: the note row, or (fixed-note build) an empty band.
  const int band = countColour(pixels, 0, 315, 408, 35, colours.window);
  if (build.rows == 13)
    EXPECT_EQ(band, 408 * 35);
  else
    EXPECT_EQ(pixels.at(kColumnX[0], kRowY[13] + 5), colours.black);
}

// Each caption names the slot of its row: rows of the same slot kind look
// alike, others do not.
template <class Pixels>
void checkCaptions(const Pixels& pixels) {
  auto sameCaption = [&](int row1, int row2) { return samePixels(pixels, 5, kRowY[row1], 5, kRowY[row2], 60, 20); };
  EXPECT_TRUE(sameCaption(3, 5));     // "Release", tone and noise
  EXPECT_TRUE(sameCaption(4, 6));     // "Vol", tone and noise
  EXPECT_TRUE(sameCaption(4, 12));    // "Vol", output
  EXPECT_FALSE(sameCaption(0, 1));    // "Pitch", "Mod Amt"
  EXPECT_FALSE(sameCaption(10, 11));  // "Crush", "Pan"
}

// Every control drives the parameter of its column and row: a value box a
// pixel's drag up (automated), the selector's "No" (not automated).
template <class Session>
void checkEveryControl(Session& session, const TrommexBuild& build) {
  for (int column = 0; column < 8; ++column) {
    for (int row = 0; row < build.rows; ++row) {
      SCOPED_TRACE(testing::Message() << "column " << column + 1 << ", row " << row + 1);
      const int index = column * build.slotsPerVoice + kRowSlot[row];
      const int x = kColumnX[column] + 11, y = kRowY[row] + 10;
      session.plugin().setParameter(index, 0.5f);
      session.plugin().clearRequests();
      if (row == kFilterRow) {
        const int noRow = kRowY[row] + 20 + 3 * 16 + 8;
        session.press(x, y);
        session.move(x, noRow);
        session.release(x, noRow);
        EXPECT_EQ(session.plugin().getParameter(index), 0.3f);
        EXPECT_TRUE(session.automations().empty());
      } else {
        session.drag(x, y, y - 1);
        const auto automations = session.automations();
        ASSERT_EQ(automations.size(), 1u);
        EXPECT_EQ(automations[0].index, index);
        EXPECT_EQ(automations[0].opt, 0.5f + 0.005f);
      }
    }
  }
  // The last value box is the last parameter: 111, or 103 in the fixed-note build.
  EXPECT_EQ(session.plugin().getParameter(8 * build.slotsPerVoice - 1), 0.5f + 0.005f);
}

// A host change within a ten-thousandth of the box's value leaves the box
// alone; a larger one moves it.
template <class Session>
void checkHostChangeTolerance(Session& session) {
  const int x = kColumnX[0] + 20, y = kRowY[0] + 10;
  session.plugin().setParameter(0, 0.4f);
  session.plugin().setParameter(0, 0.40005f);  // the box keeps 0.4
  session.plugin().clearRequests();
  session.drag(x, y, y - 1);
  auto automations = session.takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 0.4f + 0.005f);

  session.plugin().setParameter(0, 0.4052f);  // beyond the tolerance: the box follows
  session.drag(x, y, y - 1);
  automations = session.takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 0.4052f + 0.005f);
}

// Column 3's selector (parameter 33): the row hovered when the button is
// released decides the choice (kSelectorRows), and it outlives the list.
template <class Session>
void checkHoveredRow(Session& session) {
  auto parameter = [&session](int index) { return session.plugin().getParameter(index); };
  const int left = kColumnX[2], top = kRowY[kFilterRow];
  const int x = left + 11;
  // Releasing without any move commits nothing: no row was hovered yet.
  session.move(x, top + 10);
  session.press(x, top + 10);
  session.release(x, top + 10);
  EXPECT_EQ(parameter(33), 0.1f);

  for (const SelectorCase& c : kSelectorRows) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    session.plugin().setParameter(33, 0.1f);
    session.press(x, top + 10);
    session.move(left + c.dx, top + c.dy);
    session.release(left + c.dx, top + c.dy);
    EXPECT_EQ(parameter(33), c.chosen);
  }

  // The hovered row outlives the list: press and release in place choose it again.
  session.plugin().setParameter(33, 0.1f);
  session.press(x, top + 10);
  session.move(x, top + 20 + 40);
  session.release(x, top + 20 + 40);
  session.plugin().setParameter(33, 0.1f);
  session.press(x, top + 10);
  session.release(x, top + 10);
  EXPECT_EQ(parameter(33), 0.2f);
  EXPECT_TRUE(session.automations().empty());
}

// A press in the gaps between columns and rows reaches no control
// (afterPress(): the window system's own check that nothing took the
// pointer).
template <class Session, class AfterPress>
void checkGapsHitNothing(Session& session, AfterPress&& afterPress) {
  session.plugin().clearRequests();
  const float before = session.plugin().getParameter(0);
  for (const Point& point : kTrommexGaps) {
    SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
    session.press(point.x, point.y);
    afterPress();
    session.move(point.x, point.y - 50);
    session.release(point.x, point.y - 50);
  }
  EXPECT_TRUE(session.automations().empty());
  EXPECT_EQ(session.plugin().getParameter(0), before);
}

// Choosing "Bn" in column 3 sets its filter (parameter 33) without
// automation; the list opens over the gap below and its area is repainted
// as it was, but for the chosen name. settle() lets the window system
// repaint before the pixels are read.
template <class Session, class Colour, class Settle>
void checkChoosingBn(Session& session, const TrommexColours<Colour>& colours, Settle&& settle) {
  const int x = kColumnX[2] + 11, y = kRowY[kFilterRow] + 10;  // parameter 2 x 14 + 5
  ASSERT_EQ(session.plugin().getParameter(33), 0.1f);
  const auto closed = session.pixels();
  ASSERT_EQ(closed.at(kColumnX[2] + 3, 250), colours.window);  // the gap below "Res"
  session.plugin().clearRequests();

  session.press(x, y);
  EXPECT_EQ(session.pixels().at(kColumnX[2] + 3, 250), colours.light);  // the list is open over it
  const int bnRow = kRowY[kFilterRow] + 20 + 2 * 16 + 8;
  session.move(x, bnRow);
  session.release(x, bnRow);
  EXPECT_EQ(session.plugin().getParameter(33), 0.2f);
  EXPECT_TRUE(session.automations().empty());

  settle();
  const auto after = session.pixels();
  EXPECT_EQ(after.at(kColumnX[2] + 3, 250), colours.window);
  for (int dy = 0; dy < 70; ++dy)
    for (int dx = 0; dx < 40; ++dx)
      ASSERT_EQ(after.at(kColumnX[2] + dx, kRowY[8] + dy), closed.at(kColumnX[2] + dx, kRowY[8] + dy));
  // The chosen name: "Bn" now, no longer the "Hi" of column 2.
  EXPECT_TRUE(samePixels(closed, kColumnX[2], kRowY[kFilterRow], kColumnX[1], kRowY[kFilterRow], 40, 20));
  EXPECT_FALSE(samePixels(after, kColumnX[2], kRowY[kFilterRow], kColumnX[1], kRowY[kFilterRow], 40, 20));
}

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
