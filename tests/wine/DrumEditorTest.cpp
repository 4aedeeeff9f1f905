// Trommex's editor in both builds, loaded from the finished DLLs and used
// through real window messages; what the user changes is checked at the host
// callback, what the editor shows in the window's pixels.
#include <gtest/gtest.h>

#include <string>

#include "../x11/DrumEditorChecks.h"
#include "../x11/EditorCases.h"
#include "EditorSession.h"

namespace {

// Layouts and case tables shared with the X11 editor tests.
using editor_cases::kColumnX;
using editor_cases::kRowSlot;
using editor_cases::kRowY;

constexpr COLORREF kWindowColour = RGB(100, 150, 150);
constexpr COLORREF kLight = RGB(250, 250, 250);
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct Build {
  const char* dll;
  int slotsPerVoice;
  int rows;
};
constexpr Build kPerNote = {"Trommex.dll", 14, 14};
constexpr Build kFixedNote = {"TrommexFixed.dll", 13, 13};

// Whether two rectangles of the window show the same pixels.
bool samePixels(const WindowPixels& pixels, int x1, int y1, int x2, int y2, int width, int height) {
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx)
      if (pixels.at(x1 + dx, y1 + dy) != pixels.at(x2 + dx, y2 + dy)) return false;
  return true;
}

int countColour(const WindowPixels& pixels, int x, int y, int width, int height, COLORREF colour) {
  int count = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) count += pixels.at(x + dx, y + dy) == colour;
  return count;
}

class DrumEditorBuildTest : public ::testing::TestWithParam<Build> {};

TEST_P(DrumEditorBuildTest, DrawsTheGridOnTheWindowColour) {
  const Build build = GetParam();
  EditorSession session(build.dll);
  ASSERT_TRUE(session.ready());
  const WindowPixels pixels = session.pixels();

  // Gaps: left of the captions, between columns 4 and 5, between rows 5 and 6.
  EXPECT_EQ(countColour(pixels, 0, 0, 5, 350, kWindowColour), 5 * 350);
  EXPECT_EQ(countColour(pixels, 232, 25, 4, 290, kWindowColour), 4 * 290);
  EXPECT_EQ(countColour(pixels, 65, 125, 343, 10, kWindowColour), 343 * 10);

  // A value box: light inside a black frame, black digits.
  const int boxX = kColumnX[0], boxY = kRowY[0];
  for (int x = boxX; x < boxX + 40; ++x) {
    EXPECT_EQ(pixels.at(x, boxY), kBlack);
    EXPECT_EQ(pixels.at(x, boxY + 19), kBlack);
  }
  for (int y = boxY; y < boxY + 20; ++y) {
    EXPECT_EQ(pixels.at(boxX, y), kBlack);
    EXPECT_EQ(pixels.at(boxX + 39, y), kBlack);
  }
  const int inside = (40 - 2) * (20 - 2);
  EXPECT_GT(countColour(pixels, boxX + 1, boxY + 1, 38, 18, kLight), inside / 2);
  EXPECT_GT(countColour(pixels, boxX + 1, boxY + 1, 38, 18, kBlack), 0);

  // Labels: black boxes with light text (column number "1", caption, title).
  for (const RECT& label : {RECT{65, 5, 105, 25}, RECT{5, 25, 65, 45}, RECT{0, 350, 408, 380}}) {
    const int w = label.right - label.left, h = label.bottom - label.top;
    EXPECT_GT(countColour(pixels, label.left, label.top, w, h, kBlack), w * h / 2);
    EXPECT_GT(countColour(pixels, label.left, label.top, w, h, kLight), 0);
    EXPECT_EQ(countColour(pixels, label.left, label.top, w, h, kWindowColour), 0);
  }

  // The selector's button: a black block at the right end inside the frame.
  EXPECT_EQ(countColour(pixels, kColumnX[0] + 29, kRowY[7] + 1, 10, 18, kBlack), 10 * 18);

  // Below the last row: the note row, or (fixed-note build) an empty band.
  const int band = countColour(pixels, 0, 315, 408, 35, kWindowColour);
  if (build.rows == 13)
    EXPECT_EQ(band, 408 * 35);
  else
    EXPECT_EQ(pixels.at(kColumnX[0], kRowY[13] + 5), kBlack);
}

TEST_P(DrumEditorBuildTest, CaptionsNameTheSlotOfTheirRow) {
  const Build build = GetParam();
  EditorSession session(build.dll);
  ASSERT_TRUE(session.ready());
  const WindowPixels pixels = session.pixels();
  auto sameCaption = [&](int row1, int row2) { return samePixels(pixels, 5, kRowY[row1], 5, kRowY[row2], 60, 20); };
  EXPECT_TRUE(sameCaption(3, 5));     // "Release", tone and noise
  EXPECT_TRUE(sameCaption(4, 6));     // "Vol", tone and noise
  EXPECT_TRUE(sameCaption(4, 12));    // "Vol", output
  EXPECT_FALSE(sameCaption(0, 1));    // "Pitch", "Mod Amt"
  EXPECT_FALSE(sameCaption(10, 11));  // "Crush", "Pan"
}

TEST_P(DrumEditorBuildTest, TheLastValueBoxDrivesTheLastParameterWithAutomation) {
  const Build build = GetParam();
  EditorSession session(build.dll);
  ASSERT_TRUE(session.ready());
  const int last = 8 * build.slotsPerVoice - 1;
  session.plugin().setParameter(last, 0.5f);
  session.plugin().clearRequests();
  session.drag(kColumnX[7] + 20, kRowY[build.rows - 1] + 10, kRowY[build.rows - 1] + 9);
  const float expected = 0.5f + 0.005f;
  const std::vector<HostRequest> automations = session.automations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, last);
  EXPECT_EQ(automations[0].opt, expected);
  EXPECT_EQ(session.plugin().getParameter(last), expected);
}

TEST_P(DrumEditorBuildTest, EveryControlDrivesTheParameterOfItsColumnAndRow) {
  const Build build = GetParam();
  EditorSession session(build.dll);
  ASSERT_TRUE(session.ready());
  for (int column = 0; column < 8; ++column) {
    for (int row = 0; row < build.rows; ++row) {
      SCOPED_TRACE(testing::Message() << "column " << column + 1 << ", row " << row + 1);
      const int index = column * build.slotsPerVoice + kRowSlot[row];
      const int x = kColumnX[column] + 11, y = kRowY[row] + 10;
      session.plugin().setParameter(index, 0.5f);
      session.plugin().clearRequests();
      if (kRowSlot[row] == 5) {
        // The selector: choose "No", reported without automation.
        const int noRow = kRowY[row] + 20 + 3 * 16 + 8;
        session.press(x, y);
        session.move(x, noRow);
        session.release(x, noRow);
        EXPECT_EQ(session.plugin().getParameter(index), 0.3f);
        EXPECT_TRUE(session.automations().empty());
      } else {
        session.drag(x, y, y - 1);
        const std::vector<HostRequest> automations = session.automations();
        ASSERT_EQ(automations.size(), 1u);
        EXPECT_EQ(automations[0].index, index);
        EXPECT_EQ(automations[0].opt, 0.5f + 0.005f);
      }
    }
  }
}

TEST_P(DrumEditorBuildTest, CloseAndReopenKeepValuesAndRegisterTheClassAgain) {
  const Build build = GetParam();
  EditorSession session(build.dll);
  ASSERT_TRUE(session.ready());
  session.drag(kColumnX[1] + 20, kRowY[0] + 10, kRowY[0] - 30);
  const WindowPixels before = session.pixels();
  WNDCLASSA found;
  ASSERT_TRUE(::GetClassInfoA(session.module(), "GVGui", &found));
  EXPECT_EQ(found.style & CS_GLOBALCLASS, 0u);

  session.closeEditor();
  EXPECT_FALSE(::GetClassInfoA(session.module(), "GVGui", &found));
  session.openEditor();
  ASSERT_NE(session.window(), nullptr);
  EXPECT_TRUE(::GetClassInfoA(session.module(), "GVGui", &found));
  const WindowPixels after = session.pixels();
  EXPECT_EQ(after.rgb(), before.rgb());
}

INSTANTIATE_TEST_SUITE_P(Builds, DrumEditorBuildTest, ::testing::Values(kPerNote, kFixedNote),
                         [](const ::testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.rows == 14 ? "PerNote" : "FixedNote");
                         });

class DrumEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.ready()); }

  float parameter(int index) { return session.plugin().getParameter(index); }
  void hostSets(int index, float value) { session.plugin().setParameter(index, value); }
  std::vector<HostRequest> takeAutomations() { return session.takeAutomations(); }
  // Inner pixels (inside the frame) of the value box at column, row.
  bool sameBox(const WindowPixels& pixels, int column1, int row1, int column2, int row2) {
    return samePixels(pixels, kColumnX[column1] + 1, kRowY[row1] + 1, kColumnX[column2] + 1, kRowY[row2] + 1, 38, 18);
  }

  EditorSession session{"Trommex.dll"};
};

TEST_F(DrumEditorTest, DraggingMovesByAFiveThousandthPerPixelWithinTheRange) {
  editor_cases::checkValueBoxDrag(session);
}

TEST_F(DrumEditorTest, ShowsTruncatedPercentagesAndTheWheelStopsAtTheTop) {
  // Pitch boxes of voices 1 to 3: 0.995 and 0.99 both show 99, 1.0 shows 100.
  hostSets(0, 0.995f);
  hostSets(14, 0.99f);
  hostSets(28, 1.0f);
  const WindowPixels unchanged = session.pixels();
  session.move(2, 2);  // a host change shows at the next mouse message
  const WindowPixels shown = session.pixels();
  EXPECT_FALSE(sameBox(unchanged, 0, 0, 1, 0));
  EXPECT_TRUE(sameBox(shown, 0, 0, 1, 0));
  EXPECT_FALSE(sameBox(shown, 0, 0, 2, 0));

  session.plugin().clearRequests();
  EXPECT_EQ(session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 120), 0);
  std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].opt, 1.0f);
  EXPECT_TRUE(sameBox(session.pixels(), 0, 0, 2, 0));

  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 120);
  EXPECT_TRUE(takeAutomations().empty());
  EXPECT_EQ(parameter(0), 1.0f);
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, -240);  // one step down, whatever the distance
  automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 1.0f - 0.01f);
}

TEST_F(DrumEditorTest, HostChangesWithinATenThousandthLeaveTheBoxAlone) {
  const int x = kColumnX[0] + 20, y = kRowY[0] + 10;
  hostSets(0, 0.4f);
  hostSets(0, 0.40005f);  // the box keeps 0.4
  session.plugin().clearRequests();
  session.drag(x, y, y - 1);
  std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 0.4f + 0.005f);

  hostSets(0, 0.4052f);  // beyond the tolerance: the box follows
  session.drag(x, y, y - 1);
  automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 0.4052f + 0.005f);
}

TEST_F(DrumEditorTest, ChoosingBnInColumnThreeSetsTheFilterWithoutAutomation) {
  const int x = kColumnX[2] + 11, y = kRowY[7] + 10;  // parameter 2 x 14 + 5
  ASSERT_EQ(parameter(33), 0.1f);
  const WindowPixels closed = session.pixels();
  ASSERT_EQ(closed.at(kColumnX[2] + 3, 250), kWindowColour);  // the gap below "Res"
  session.plugin().clearRequests();

  session.press(x, y);
  EXPECT_EQ(session.pixels().at(kColumnX[2] + 3, 250), kLight);  // the list is open over it
  const int bnRow = kRowY[7] + 20 + 2 * 16 + 8;
  session.move(x, bnRow);
  session.release(x, bnRow);
  EXPECT_EQ(parameter(33), 0.2f);
  EXPECT_TRUE(session.automations().empty());

  // The list's area is repainted: all as before except the chosen name.
  ::UpdateWindow(session.window());
  const WindowPixels after = session.pixels();
  EXPECT_EQ(after.at(kColumnX[2] + 3, 250), kWindowColour);
  for (int dy = 0; dy < 70; ++dy)
    for (int dx = 0; dx < 40; ++dx)
      ASSERT_EQ(after.at(kColumnX[2] + dx, kRowY[8] + dy), closed.at(kColumnX[2] + dx, kRowY[8] + dy));
}

TEST_F(DrumEditorTest, TheHoveredRowDecidesTheChoice) {
  const int left = kColumnX[2], top = kRowY[7];
  const int x = left + 11;
  // Releasing without any move commits nothing: no row was hovered yet.
  session.press(x, top + 10);
  session.release(x, top + 10);
  EXPECT_EQ(parameter(33), 0.1f);

  for (const editor_cases::SelectorCase& c : editor_cases::kSelectorRows) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    hostSets(33, 0.1f);
    session.press(x, top + 10);
    session.move(left + c.dx, top + c.dy);
    session.release(left + c.dx, top + c.dy);
    EXPECT_EQ(parameter(33), c.chosen);
  }

  // The hovered row outlives the list: press and release in place choose it again.
  hostSets(33, 0.1f);
  session.press(x, top + 10);
  session.move(x, top + 20 + 40);
  session.release(x, top + 20 + 40);
  hostSets(33, 0.1f);
  session.press(x, top + 10);
  session.release(x, top + 10);
  EXPECT_EQ(parameter(33), 0.2f);
  EXPECT_TRUE(session.automations().empty());
}

TEST_F(DrumEditorTest, GapsBetweenColumnsAndRowsHitNothing) {
  session.plugin().clearRequests();
  const float before = parameter(0);
  for (const editor_cases::Point& point : editor_cases::kTrommexGaps) {
    session.press(point.x, point.y);
    EXPECT_EQ(::GetCapture(), nullptr);
    session.move(point.x, point.y - 50);
    session.release(point.x, point.y - 50);
  }
  EXPECT_TRUE(session.automations().empty());
  EXPECT_EQ(parameter(0), before);
}

}  // namespace
