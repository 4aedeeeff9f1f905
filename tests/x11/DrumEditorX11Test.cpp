// Trommex's editor in both builds on X11, loaded from the finished libraries
// and used through real pointer events; what the user changes is checked at
// the host callback, what the editor shows in the window's pixels. The cases
// are those of the Windows test (tests/wine/DrumEditorTest.cpp).
#include <gtest/gtest.h>

#include <string>

#include "DrumEditorChecks.h"
#include "EditorCases.h"
#include "X11EditorSession.h"

namespace {

using namespace editor_cases;

constexpr uint32_t kWindowColour = 0x649696;  // RGB(100, 150, 150)
constexpr uint32_t kLight = 0xFAFAFA;
constexpr uint32_t kBlack = 0x000000;

std::string pathOf(const TrommexBuild& build) {
  return build.rows == 14 ? TROMMEX_PATH : TROMMEX_FIXED_PATH;
}

// Whether two rectangles of the window show the same pixels.
bool samePixels(const X11EditorHost::Pixels& pixels, int x1, int y1, int x2, int y2, int width, int height) {
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx)
      if (pixels.at(x1 + dx, y1 + dy) != pixels.at(x2 + dx, y2 + dy)) return false;
  return true;
}

int countColour(const X11EditorHost::Pixels& pixels, int x, int y, int width, int height, uint32_t colour) {
  int count = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) count += pixels.at(x + dx, y + dy) == colour;
  return count;
}

class DrumEditorBuildTest : public ::testing::TestWithParam<TrommexBuild> {};

TEST_P(DrumEditorBuildTest, TheRectangleIsTheSameBeforeAndAfterOpening) {
  PluginHost host;
  ASSERT_EQ(host.load(pathOf(GetParam())), LoadStatus::loaded);
  EXPECT_TRUE(host.effect()->flags & effFlagsHasEditor);
  ERect* rect = nullptr;
  ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 380);
  EXPECT_EQ(rect->right, 408);
  X11EditorHost editor(host.effect());
  ASSERT_TRUE(editor.openEditor());
  ERect* again = nullptr;
  ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &again), 1);
  EXPECT_EQ(again->bottom, 380);
  EXPECT_EQ(again->right, 408);
  EXPECT_EQ(editor.pixels().width, 408);
  editor.closeEditor();
}

TEST_P(DrumEditorBuildTest, DrawsTheGridOnTheWindowColour) {
  const TrommexBuild build = GetParam();
  X11EditorSession session(pathOf(build));
  ASSERT_TRUE(session.ready());
  const X11EditorHost::Pixels pixels = session.pixels();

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
  struct Box {
    int x, y, width, height;
  };
  for (const Box& label : {Box{65, 5, 40, 20}, Box{5, 25, 60, 20}, Box{0, 350, 408, 30}}) {
    const int area = label.width * label.height;
    EXPECT_GT(countColour(pixels, label.x, label.y, label.width, label.height, kBlack), area / 2);
    EXPECT_GT(countColour(pixels, label.x, label.y, label.width, label.height, kLight), 0);
    EXPECT_EQ(countColour(pixels, label.x, label.y, label.width, label.height, kWindowColour), 0);
  }

  // The selector's button: a black block at the right end inside the frame.
  EXPECT_EQ(countColour(pixels, kColumnX[0] + 29, kRowY[kFilterRow] + 1, 10, 18, kBlack), 10 * 18);

  // Below the last row: the note row, or (fixed-note build) an empty band.
  const int band = countColour(pixels, 0, 315, 408, 35, kWindowColour);
  if (build.rows == 13)
    EXPECT_EQ(band, 408 * 35);
  else
    EXPECT_EQ(pixels.at(kColumnX[0], kRowY[13] + 5), kBlack);
}

TEST_P(DrumEditorBuildTest, CaptionsNameTheSlotOfTheirRow) {
  X11EditorSession session(pathOf(GetParam()));
  ASSERT_TRUE(session.ready());
  const X11EditorHost::Pixels pixels = session.pixels();
  auto sameCaption = [&](int row1, int row2) { return samePixels(pixels, 5, kRowY[row1], 5, kRowY[row2], 60, 20); };
  EXPECT_TRUE(sameCaption(3, 5));     // "Release", tone and noise
  EXPECT_TRUE(sameCaption(4, 6));     // "Vol", tone and noise
  EXPECT_TRUE(sameCaption(4, 12));    // "Vol", output
  EXPECT_FALSE(sameCaption(0, 1));    // "Pitch", "Mod Amt"
  EXPECT_FALSE(sameCaption(10, 11));  // "Crush", "Pan"
}

TEST_P(DrumEditorBuildTest, EveryControlDrivesTheParameterOfItsColumnAndRow) {
  const TrommexBuild build = GetParam();
  X11EditorSession session(pathOf(build));
  ASSERT_TRUE(session.ready());
  for (int column = 0; column < 8; ++column) {
    for (int row = 0; row < build.rows; ++row) {
      SCOPED_TRACE(testing::Message() << "column " << column + 1 << ", row " << row + 1);
      const int index = column * build.slotsPerVoice + kRowSlot[row];
      const int x = kColumnX[column] + 11, y = kRowY[row] + 10;
      session.plugin().setParameter(index, 0.5f);
      session.plugin().clearRequests();
      if (row == kFilterRow) {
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
  // The last value box is the last parameter: 111, or 103 in the fixed-note build.
  EXPECT_EQ(session.plugin().getParameter(8 * build.slotsPerVoice - 1), 0.5f + 0.005f);
}

TEST_P(DrumEditorBuildTest, CloseAndReopenKeepTheValues) {
  X11EditorSession session(pathOf(GetParam()));
  ASSERT_TRUE(session.ready());
  session.drag(kColumnX[1] + 20, kRowY[0] + 10, kRowY[0] - 30);
  const X11EditorHost::Pixels before = session.pixels();
  session.closeEditor();
  EXPECT_EQ(session.editor().editorWindow(), 0u);
  ASSERT_TRUE(session.openEditor());
  EXPECT_EQ(session.pixels(), before);
}

INSTANTIATE_TEST_SUITE_P(Builds, DrumEditorBuildTest, ::testing::Values(kPerNote, kFixedNote),
                         [](const ::testing::TestParamInfo<TrommexBuild>& info) {
                           return std::string(info.param.rows == 14 ? "PerNote" : "FixedNote");
                         });

class DrumEditorX11Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.ready()); }

  float parameter(int index) { return session.plugin().getParameter(index); }
  void hostSets(int index, float value) { session.plugin().setParameter(index, value); }
  std::vector<HostRequest> takeAutomations() { return session.takeAutomations(); }
  // Inner pixels (inside the frame) of the value box at column, row.
  bool sameBox(const X11EditorHost::Pixels& pixels, int column1, int row1, int column2, int row2) {
    return samePixels(pixels, kColumnX[column1] + 1, kRowY[row1] + 1, kColumnX[column2] + 1, kRowY[row2] + 1, 38, 18);
  }

  X11EditorSession session{TROMMEX_PATH};
};

TEST_F(DrumEditorX11Test, DraggingMovesByAFiveThousandthPerPixelWithinTheRange) {
  editor_cases::checkValueBoxDrag(session);
}

TEST_F(DrumEditorX11Test, ShowsTruncatedPercentagesAndTheWheelStopsAtTheTop) {
  // Pitch boxes of voices 1 to 3: 0.995 and 0.99 both show 99, 1.0 shows 100.
  hostSets(0, 0.995f);
  hostSets(14, 0.99f);
  hostSets(28, 1.0f);
  const X11EditorHost::Pixels unchanged = session.pixels();
  session.idle();  // a host change shows at the next idle
  const X11EditorHost::Pixels shown = session.pixels();
  EXPECT_FALSE(sameBox(unchanged, 0, 0, 1, 0));
  EXPECT_TRUE(sameBox(shown, 0, 0, 1, 0));
  EXPECT_FALSE(sameBox(shown, 0, 0, 2, 0));

  session.plugin().clearRequests();
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 1);
  std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].opt, 1.0f);
  EXPECT_TRUE(sameBox(session.pixels(), 0, 0, 2, 0));

  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 1);
  EXPECT_TRUE(takeAutomations().empty());
  EXPECT_EQ(parameter(0), 1.0f);
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, -1);  // one step down per notch
  automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 1.0f - 0.01f);
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, -2);
  automations = takeAutomations();
  ASSERT_EQ(automations.size(), 2u);
  EXPECT_EQ(automations[1].opt, (1.0f - 0.01f - 0.01f) - 0.01f);

  // Over empty space the wheel does nothing, and the host's window does not
  // hear it either.
  session.editor().takeParentButtonPresses();
  session.wheel(2, 2, 1);
  EXPECT_TRUE(takeAutomations().empty());
  EXPECT_EQ(session.editor().takeParentButtonPresses(), 0);
}

TEST_F(DrumEditorX11Test, HostChangesWithinATenThousandthLeaveTheBoxAlone) {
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

TEST_F(DrumEditorX11Test, ChoosingBnInColumnThreeSetsTheFilterWithoutAutomation) {
  const int x = kColumnX[2] + 11, y = kRowY[kFilterRow] + 10;  // parameter 2 x 14 + 5
  ASSERT_EQ(parameter(33), 0.1f);
  const X11EditorHost::Pixels closed = session.pixels();
  ASSERT_EQ(closed.at(kColumnX[2] + 3, 250), kWindowColour);  // the gap below "Res"
  session.plugin().clearRequests();

  session.press(x, y);
  EXPECT_EQ(session.pixels().at(kColumnX[2] + 3, 250), kLight);  // the list is open over it
  const int bnRow = kRowY[kFilterRow] + 20 + 2 * 16 + 8;
  session.move(x, bnRow);
  session.release(x, bnRow);
  EXPECT_EQ(parameter(33), 0.2f);
  EXPECT_TRUE(session.automations().empty());

  // The list's area is repainted: all as before except the chosen name.
  const X11EditorHost::Pixels after = session.pixels();
  EXPECT_EQ(after.at(kColumnX[2] + 3, 250), kWindowColour);
  for (int dy = 0; dy < 70; ++dy)
    for (int dx = 0; dx < 40; ++dx)
      ASSERT_EQ(after.at(kColumnX[2] + dx, kRowY[8] + dy), closed.at(kColumnX[2] + dx, kRowY[8] + dy));
  // The chosen name: "Bn" now, no longer the "Hi" of column 2.
  EXPECT_TRUE(samePixels(closed, kColumnX[2], kRowY[kFilterRow], kColumnX[1], kRowY[kFilterRow], 40, 20));
  EXPECT_FALSE(samePixels(after, kColumnX[2], kRowY[kFilterRow], kColumnX[1], kRowY[kFilterRow], 40, 20));
}

TEST_F(DrumEditorX11Test, TheHoveredRowDecidesTheChoice) {
  const int left = kColumnX[2], top = kRowY[kFilterRow];
  const int x = left + 11;
  // Releasing without any move commits nothing: no row was hovered yet.
  session.move(x, top + 10);
  session.press(x, top + 10);
  session.release(x, top + 10);
  EXPECT_EQ(parameter(33), 0.1f);

  for (const SelectorCase& c : kSelectorRows) {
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

TEST_F(DrumEditorX11Test, GapsBetweenColumnsAndRowsHitNothing) {
  session.plugin().clearRequests();
  const float before = parameter(0);
  for (const Point& point : kTrommexGaps) {
    SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
    session.press(point.x, point.y);
    session.move(point.x, point.y - 50);
    session.release(point.x, point.y - 50);
  }
  EXPECT_TRUE(session.automations().empty());
  EXPECT_EQ(parameter(0), before);
}

}  // namespace
