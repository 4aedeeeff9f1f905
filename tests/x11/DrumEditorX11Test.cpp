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

// The row count picks the library: 14 rows is the per-note build (kPerNote), anything else the
// fixed-note build with 13 rows.
std::string pathOf(const TrommexBuild& build) {
  return build.rows == 14 ? TROMMEX_PATH : TROMMEX_FIXED_PATH;
}

// The window, light and black colours as 0xRRGGBB values, handed to the shared checks that compare
// them with captured pixels.
constexpr TrommexColours<uint32_t> kColours = {kWindowColour, kLight, kBlack};

class DrumEditorBuildTest : public ::testing::TestWithParam<TrommexBuild> {};

TEST_P(DrumEditorBuildTest, TheRectangleIsTheSameBeforeAndAfterOpening) {
  PluginHost host;
  ASSERT_EQ(host.load(pathOf(GetParam())), LoadStatus::loaded);
  EXPECT_TRUE(host.effect()->flags & effFlagsHasEditor);
  // effEditGetRect writes a pointer to the plug-in's rectangle into rect and returns 1, so the
  // rectangle can be read before any editor window exists.
  ERect* rect = nullptr;
  ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 380);
  EXPECT_EQ(rect->right, 408);
  // Opened straight on the loaded effect rather than through a session, so the same host can ask
  // for the rectangle both before and after opening.
  X11EditorHost editor(host.effect());
  ASSERT_TRUE(editor.openEditor());
  ERect* again = nullptr;
  ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &again), 1);
  EXPECT_EQ(again->bottom, 380);
  EXPECT_EQ(again->right, 408);
  // The captured window is as wide as the rectangle's right edge: the editor draws exactly the
  // size it reports.
  EXPECT_EQ(editor.pixels().width, 408);
  editor.closeEditor();
}

TEST_P(DrumEditorBuildTest, DrawsTheGridOnTheWindowColour) {
  X11EditorSession session(pathOf(GetParam()));
  ASSERT_TRUE(session.ready());
  checkGrid(session.pixels(), GetParam(), kColours);
}

TEST_P(DrumEditorBuildTest, CaptionsNameTheSlotOfTheirRow) {
  X11EditorSession session(pathOf(GetParam()));
  ASSERT_TRUE(session.ready());
  checkCaptions(session.pixels());
}

TEST_P(DrumEditorBuildTest, EveryControlDrivesTheParameterOfItsColumnAndRow) {
  X11EditorSession session(pathOf(GetParam()));
  ASSERT_TRUE(session.ready());
  checkEveryControl(session, GetParam());
}

TEST_P(DrumEditorBuildTest, CloseAndReopenKeepTheValues) {
  X11EditorSession session(pathOf(GetParam()));
  ASSERT_TRUE(session.ready());
  // Drags the value box of column 1, row 0 from 10 pixels below its top to 30 above it, 40 pixels
  // up, so the pixels to keep differ from the defaults.
  session.drag(kColumnX[1] + 20, kRowY[0] + 10, kRowY[0] - 30);
  const X11EditorHost::Pixels before = session.pixels();
  session.closeEditor();
  // A zero window id means the editor no longer has a window.
  EXPECT_EQ(session.editor().editorWindow(), 0u);
  ASSERT_TRUE(session.openEditor());
  // Equal pixels after reopening show the new editor draws the dragged value from the plug-in's
  // state.
  EXPECT_EQ(session.pixels(), before);
}

INSTANTIATE_TEST_SUITE_P(Builds, DrumEditorBuildTest, ::testing::Values(kPerNote, kFixedNote),
                         [](const ::testing::TestParamInfo<TrommexBuild>& info) {
                           // Names each instantiation after its build, again told apart by the row
                           // count.
                           return std::string(info.param.rows == 14 ? "PerNote" : "FixedNote");
                         });

class DrumEditorX11Test : public ::testing::Test {
 protected:
  // The session member is already built on the per-note library by the time SetUp runs; a session
  // that failed to open stops the test here.
  void SetUp() override { ASSERT_TRUE(session.ready()); }

  float parameter(int index) { return session.plugin().getParameter(index); }
  void hostSets(int index, float value) { session.plugin().setParameter(index, value); }
  std::vector<HostRequest> takeAutomations() { return session.takeAutomations(); }
  // Inner pixels (inside the frame) of the value box at column, row.
  bool sameBox(const X11EditorHost::Pixels& pixels, int column1, int row1, int column2, int row2) {
    // Compares only the 38 x 18 interior, one pixel in from the frame, so two boxes count as equal
    // when they show the same text.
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
  // With 14 slots per voice, indices 0, 14 and 28 are slot 0 (pitch) of voices 1 to 3, in columns
  // 0 to 2 of row 0.
  hostSets(14, 0.99f);
  hostSets(28, 1.0f);
  const X11EditorHost::Pixels unchanged = session.pixels();
  session.idle();  // a host change shows at the next idle
  const X11EditorHost::Pixels shown = session.pixels();
  EXPECT_FALSE(sameBox(unchanged, 0, 0, 1, 0));
  EXPECT_TRUE(sameBox(shown, 0, 0, 1, 0));
  EXPECT_FALSE(sameBox(shown, 0, 0, 2, 0));

  session.plugin().clearRequests();
  // One notch up from 0.995 is clamped at 1.0 and sent as a single automation, after which the box
  // shows 100 like column 2's.
  session.wheel(kColumnX[0] + 20, kRowY[0] + 10, 1);
  std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].opt, 1.0f);
  EXPECT_TRUE(sameBox(session.pixels(), 0, 0, 2, 0));

  // At the top a further notch changes nothing, so nothing is reported.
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
  // Each notch is its own step; the expected value repeats the float subtractions in order so the
  // comparison can be exact.
  EXPECT_EQ(automations[1].opt, (1.0f - 0.01f - 0.01f) - 0.01f);

  // Over empty space the wheel does nothing, and the host's window does not
  // hear it either.
  session.editor().takeParentButtonPresses();
  // (2, 2) lies above and left of the first value box at (65, 25).
  session.wheel(2, 2, 1);
  EXPECT_TRUE(takeAutomations().empty());
  // Counted after clearing: zero means the editor kept the wheel event from the host's parent
  // window.
  EXPECT_EQ(session.editor().takeParentButtonPresses(), 0);
}

TEST_F(DrumEditorX11Test, HostChangesWithinATenThousandthLeaveTheBoxAlone) {
  checkHostChangeTolerance(session);
}

TEST_F(DrumEditorX11Test, ChoosingBnInColumnThreeSetsTheFilterWithoutAutomation) {
  checkChoosingBn(session, kColours, [] {});
}

TEST_F(DrumEditorX11Test, TheHoveredRowDecidesTheChoice) {
  checkHoveredRow(session);
}

TEST_F(DrumEditorX11Test, GapsBetweenColumnsAndRowsHitNothing) {
  checkGapsHitNothing(session, [] {});
}

}  // namespace
