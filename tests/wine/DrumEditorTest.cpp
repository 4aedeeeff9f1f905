// Trommex's editor in both builds, loaded from the finished DLLs and used
// through real window messages; what the user changes is checked at the host
// callback, what the editor shows in the window's pixels.
#include <gtest/gtest.h>

#include <string>

#include "../x11/DrumEditorChecks.h"
#include "../x11/EditorCases.h"
#include "EditorSession.h"

namespace {

// Layouts, case tables and checks shared with the X11 editor tests.
using namespace editor_cases;

// The window, light and black colours the shared checks expect the editor to paint, bundled in
// that order into kColours for checkGrid and checkChoosingBn.
constexpr COLORREF kWindowColour = RGB(100, 150, 150);
constexpr COLORREF kLight = RGB(250, 250, 250);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr TrommexColours<COLORREF> kColours = {kWindowColour, kLight, kBlack};

// The session keeps the name: one that lives as long as the program.
const char* dllOf(const TrommexBuild& build) {
  // A build with kPerNote's row count loads Trommex.dll and any other build loads
  // TrommexFixed.dll; both are string literals, so the pointer outlives every session.
  return build.rows == kPerNote.rows ? "Trommex.dll" : "TrommexFixed.dll";
}

// Each test below builds its own session for the build it is given, kPerNote or kFixedNote.
class DrumEditorBuildTest : public ::testing::TestWithParam<TrommexBuild> {};

TEST_P(DrumEditorBuildTest, DrawsTheGridOnTheWindowColour) {
  EditorSession session(dllOf(GetParam()));
  ASSERT_TRUE(session.ready());
  checkGrid(session.pixels(), GetParam(), kColours);
}

TEST_P(DrumEditorBuildTest, CaptionsNameTheSlotOfTheirRow) {
  EditorSession session(dllOf(GetParam()));
  ASSERT_TRUE(session.ready());
  checkCaptions(session.pixels());
}

TEST_P(DrumEditorBuildTest, TheLastValueBoxDrivesTheLastParameterWithAutomation) {
  const TrommexBuild build = GetParam();
  EditorSession session(dllOf(build));
  ASSERT_TRUE(session.ready());
  // The highest parameter index of the build: if slotsPerVoice were 14, this would be 8 * 14 - 1 =
  // 111.
  const int last = 8 * build.slotsPerVoice - 1;
  session.plugin().setParameter(last, 0.5f);
  // Cleared after the host's own set, so only the drag's automation is counted.
  session.plugin().clearRequests();
  // Drags up by one pixel inside column 7's box on the last row, starting 20 pixels right of and
  // 10 below the box's corner.
  session.drag(kColumnX[7] + 20, kRowY[build.rows - 1] + 10, kRowY[build.rows - 1] + 9);
  // One pixel up adds a five-thousandth: 0.5 becomes 0.505, compared exactly as the same float
  // sum.
  const float expected = 0.5f + 0.005f;
  const std::vector<HostRequest> automations = session.automations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, last);
  EXPECT_EQ(automations[0].opt, expected);
  EXPECT_EQ(session.plugin().getParameter(last), expected);
}

TEST_P(DrumEditorBuildTest, EveryControlDrivesTheParameterOfItsColumnAndRow) {
  EditorSession session(dllOf(GetParam()));
  ASSERT_TRUE(session.ready());
  checkEveryControl(session, GetParam());
}

TEST_P(DrumEditorBuildTest, CloseAndReopenKeepValuesAndRegisterTheClassAgain) {
  EditorSession session(dllOf(GetParam()));
  ASSERT_TRUE(session.ready());
  // Dragging 40 pixels up changes the value first, so the reopened window must keep it rather than
  // merely redraw defaults.
  session.drag(kColumnX[1] + 20, kRowY[0] + 10, kRowY[0] - 30);
  const WindowPixels before = session.pixels();
  WNDCLASSA found;
  ASSERT_TRUE(::GetClassInfoA(session.module(), "GVGui", &found));
  // The class is local to the module, and closing the editor unregisters it, as the next check
  // expects.
  EXPECT_EQ(found.style & CS_GLOBALCLASS, 0u);

  session.closeEditor();
  EXPECT_FALSE(::GetClassInfoA(session.module(), "GVGui", &found));
  session.openEditor();
  ASSERT_NE(session.window(), nullptr);
  EXPECT_TRUE(::GetClassInfoA(session.module(), "GVGui", &found));
  const WindowPixels after = session.pixels();
  // Identical pixels after reopening show the dragged value survived the close.
  EXPECT_EQ(after.rgb(), before.rgb());
}

INSTANTIATE_TEST_SUITE_P(Builds, DrumEditorBuildTest, ::testing::Values(kPerNote, kFixedNote),
                         [](const ::testing::TestParamInfo<TrommexBuild>& info) {
                           // A build is named by its row count: 14 rows means PerNote.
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
    // Compares the two boxes' 38 by 18 interiors, each starting one pixel inside the box's
    // top-left corner.
    return samePixels(pixels, kColumnX[column1] + 1, kRowY[row1] + 1, kColumnX[column2] + 1, kRowY[row2] + 1, 38, 18);
  }

  // The single-build tests use the per-note build only.
  EditorSession session{"Trommex.dll"};
};

TEST_F(DrumEditorTest, DraggingMovesByAFiveThousandthPerPixelWithinTheRange) {
  editor_cases::checkValueBoxDrag(session);
}

TEST_F(DrumEditorTest, ShowsTruncatedPercentagesAndTheWheelStopsAtTheTop) {
  // Pitch boxes of voices 1 to 3: 0.995 and 0.99 both show 99, 1.0 shows 100.
  hostSets(0, 0.995f);
  // Parameters 0, 14 and 28 are the row-0 boxes of columns 0, 1 and 2, which sameBox compares
  // below.
  hostSets(14, 0.99f);
  hostSets(28, 1.0f);
  // Taken before any mouse message, so the boxes still differ until the move makes the editor draw
  // the host's values.
  const WindowPixels unchanged = session.pixels();
  session.move(2, 2);  // a host change shows at the next mouse message
  const WindowPixels shown = session.pixels();
  EXPECT_FALSE(sameBox(unchanged, 0, 0, 1, 0));
  EXPECT_TRUE(sameBox(shown, 0, 0, 1, 0));
  EXPECT_FALSE(sameBox(shown, 0, 0, 2, 0));

  session.plugin().clearRequests();
  // One notch up from 0.995 lands on 1.0, so box 0 then shows 100, like box 2; a return of 0 means
  // the message was handled.
  EXPECT_EQ(session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 120), 0);
  std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].opt, 1.0f);
  EXPECT_TRUE(sameBox(session.pixels(), 0, 0, 2, 0));

  // Already at the top: another notch reports nothing.
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 120);
  EXPECT_TRUE(takeAutomations().empty());
  EXPECT_EQ(parameter(0), 1.0f);
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, -240);  // one step down, whatever the distance
  automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].opt, 1.0f - 0.01f);
}

TEST_F(DrumEditorTest, HostChangesWithinATenThousandthLeaveTheBoxAlone) {
  checkHostChangeTolerance(session);
}

TEST_F(DrumEditorTest, ChoosingBnInColumnThreeSetsTheFilterWithoutAutomation) {
  // UpdateWindow paints any pending update at once, so the check reads pixels that are already
  // drawn.
  checkChoosingBn(session, kColours, [this] { ::UpdateWindow(session.window()); });
}

TEST_F(DrumEditorTest, TheHoveredRowDecidesTheChoice) {
  checkHoveredRow(session);
}

TEST_F(DrumEditorTest, GapsBetweenColumnsAndRowsHitNothing) {
  // A click in a gap must leave the mouse uncaptured.
  checkGapsHitNothing(session, [] { EXPECT_EQ(::GetCapture(), nullptr); });
}

}  // namespace
