// Brakkum2's plug-in object built inside this test program, with its editor
// and the second generation of the toolkit: the control list, the bitmap
// controls' own rules, and the editor's behaviour when bitmaps are missing.
// The bitmaps come from whichever module moduleInstance names: the built
// Brakkum2.dll, or modules holding only some of them.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Drum2Editor.h"
#include "Drum2Plugin.h"
#include "GuiImageKnob.h"
#include "GuiImageSwitch.h"
#include "HostWindow.h"
#include "PluginPath.h"
#include "Vst2EditorAdapter.h"
#include "WindowPixels.h"

// The module the editor loads its bitmaps from; each test names one.
void* moduleInstance = nullptr;

namespace {

struct Automation {
  VstInt32 index;
  float value;
};
std::vector<Automation> automations;

VstIntPtr VSTCALLBACK recordingHost(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                    void* /*ptr*/, float opt) {
  if (opcode == audioMasterAutomate) automations.push_back({index, opt});
  return opcode == audioMasterVersion ? 2400 : 0;
}

std::string windowsPath(std::string path) {
  path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The modules the bitmaps can come from.
HMODULE brakkum2Module() {
  static HMODULE module = ::LoadLibraryA(pluginPath("Brakkum2.dll").c_str());
  return module;
}
// The knob strip and mask only (no background, no switch).
HMODULE knobBitmapsModule() {
  static HMODULE module = ::LoadLibraryA(windowsPath(KNOB_BITMAPS_DLL).c_str());
  return module;
}
// This program: the switch and the knob strip, no mask, no background.
HMODULE switchAndStripModule() {
  return ::GetModuleHandleA(nullptr);
}
// A library with no bitmaps at all.
HMODULE noBitmapsModule() {
  static HMODULE module = ::LoadLibraryA(pluginPath("Trommex.dll").c_str());
  return module;
}

// A Drum2Plugin whose editor takes its bitmaps from module, and a frame
// window to open that editor in.
class Drum2Session {
 public:
  explicit Drum2Session(HMODULE module) {
    moduleInstance = module;
    plugin = std::make_unique<Drum2Plugin>(recordingHost);
    automations.clear();
  }
  ~Drum2Session() {
    plugin.reset();
    frame.reset();
  }

  Vst2EditorAdapter* adapter() { return static_cast<Vst2EditorAdapter*>(plugin->getEditor()); }
  GuiEditor* editor() { return adapter()->getGuiEditor(); }
  void open() {
    frame = std::make_unique<HostWindow>(329, 594, "Drum2EditorTest");
    plugin->dispatcher(effEditOpen, 0, 0, frame->handle(), 0.0f);
    HostWindow::pumpMessages();
  }
  HWND window() { return editor()->getWindow(); }
  LRESULT send(UINT message, int x, int y, WPARAM wParam = 0) {
    return ::SendMessageA(window(), message, wParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  void click(int x, int y) {
    send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    send(WM_LBUTTONUP, x, y);
  }
  void drag(int x, int fromY, int toY) {
    send(WM_LBUTTONDOWN, x, fromY, MK_LBUTTON);
    send(WM_MOUSEMOVE, x, toY, MK_LBUTTON);
    send(WM_LBUTTONUP, x, toY);
  }

  std::unique_ptr<Drum2Plugin> plugin;
  std::unique_ptr<HostWindow> frame;
};

TEST(Drum2EditorTest, HoldsSixSwitchesThenTheKnobsRowByRow) {
  Drum2Session session(brakkum2Module());
  GuiEditor* editor = session.editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(session.plugin->getAeffect()->flags & effFlagsHasEditor);
  ERect* rect = nullptr;
  ASSERT_TRUE(session.adapter()->getRect(&rect));
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 594);
  EXPECT_EQ(rect->right, 329);

  ASSERT_EQ(editor->getNumControls(), 84);
  int next = 0;
  for (int column = 0; column < 6; ++column, ++next) {
    SCOPED_TRACE(next);
    GuiControl* control = editor->getControl(next);
    EXPECT_NE(dynamic_cast<GuiImageSwitch*>(control), nullptr);
    EXPECT_EQ(control->getParamIndex(), 14 * column + 7);
    const int x = 90 + 41 * column, y = 319;
    EXPECT_TRUE(control->contains(x + 1, y + 1));
    EXPECT_TRUE(control->contains(x + 24, y + 16));
    EXPECT_FALSE(control->contains(x + 25, y + 16));
    EXPECT_FALSE(control->contains(x + 24, y + 17));
  }
  for (int row = 0; row < 14; ++row) {
    if (row == 7) continue;
    for (int column = 0; column < 6; ++column, ++next) {
      SCOPED_TRACE(next);
      GuiControl* control = editor->getControl(next);
      EXPECT_NE(dynamic_cast<GuiImageKnob*>(control), nullptr);
      EXPECT_EQ(control->getParamIndex(), 14 * column + row);
      const int x = 91 + 41 * column, y = 29 + 41 * row;
      EXPECT_FALSE(control->contains(x, y + 1));
      EXPECT_TRUE(control->contains(x + 1, y + 1));
      EXPECT_TRUE(control->contains(x + 23, y + 23));
      EXPECT_FALSE(control->contains(x + 24, y + 23));
      // Loaded from the current program.
      EXPECT_EQ(control->getValue(), session.plugin->getParameter(14 * column + row));
    }
  }
}

TEST(Drum2EditorTest, AKnobRedrawsOnlyForANewFrameAndReportsItsClampedValue) {
  Drum2Session session(brakkum2Module());
  session.open();
  GuiEditor* editor = session.editor();
  GuiControl* knob = editor->controlAt(92, 30);
  ASSERT_NE(knob, nullptr);
  ASSERT_EQ(knob->getParamIndex(), 0);

  const float stored = session.plugin->getParameter(0);
  knob->setValue(0.5f, false);
  editor->redrawDirty();
  ASSERT_FALSE(knob->isDirty());
  knob->setValue(0.505f, false);  // frame 31 still
  EXPECT_EQ(knob->getValue(), 0.505f);
  EXPECT_FALSE(knob->isDirty());
  knob->setValue(0.52f, false);  // frame 32
  EXPECT_TRUE(knob->isDirty());
  EXPECT_TRUE(automations.empty());
  EXPECT_EQ(session.plugin->getParameter(0), stored);  // not told without notify
  editor->redrawDirty();

  knob->setValue(1.5f, true);
  EXPECT_EQ(knob->getValue(), 1.0f);
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].value, 1.0f);
  EXPECT_EQ(session.plugin->getParameter(0), 1.0f);
  editor->redrawDirty();

  // The same value again: no report, nothing to draw.
  automations.clear();
  knob->setValue(1.0f, true);
  knob->setValue(7.0f, true);
  EXPECT_TRUE(automations.empty());
  EXPECT_FALSE(knob->isDirty());

  // A value no knob can show counts as 0.
  knob->setValue(std::numeric_limits<float>::quiet_NaN(), false);
  EXPECT_EQ(knob->getValue(), 0.0f);
}

TEST(Drum2EditorTest, ASwitchStoresItsValueAsGivenAndReportsWithoutAutomation) {
  Drum2Session session(brakkum2Module());
  GuiControl* filter = session.editor()->getControl(2);  // column 2
  ASSERT_EQ(filter->getParamIndex(), 35);
  session.editor()->redrawDirty();  // closed: draws nothing, the flags stay
  EXPECT_TRUE(filter->isDirty());

  filter->setValue(1.5f, false);
  EXPECT_EQ(filter->getValue(), 1.5f);
  EXPECT_TRUE(filter->isDirty());
  filter->setValue(-2.0f, true);
  EXPECT_EQ(filter->getValue(), -2.0f);
  // The plug-in holds the value it is told within 0 to 1.
  EXPECT_EQ(session.plugin->getParameter(35), 0.0f);
  EXPECT_TRUE(automations.empty());
}

struct BitmapCase {
  const char* name;
  HMODULE (*module)();
  int switches;
  int knobs;
  bool background;
};

class Drum2MissingBitmapsTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(Drum2MissingBitmapsTest, BuildsWhatItsBitmapsAllowAndStillWorks) {
  const BitmapCase c = GetParam();
  ASSERT_NE(c.module(), nullptr);
  Drum2Session session(c.module());
  GuiEditor* editor = session.editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(session.plugin->getAeffect()->flags & effFlagsHasEditor);
  int switches = 0, knobs = 0;
  for (int i = 0; i < editor->getNumControls(); ++i) {
    switches += dynamic_cast<GuiImageSwitch*>(editor->getControl(i)) != nullptr;
    knobs += dynamic_cast<GuiImageKnob*>(editor->getControl(i)) != nullptr;
  }
  EXPECT_EQ(switches, c.switches);
  EXPECT_EQ(knobs, c.knobs);
  EXPECT_EQ(editor->getNumControls(), c.switches + c.knobs);

  session.open();
  ASSERT_NE(session.window(), nullptr);
  const WindowPixels shown(session.window(), 329, 594);
  // The title band is black in the picture; without it the window is grey.
  const COLORREF grey = RGB(150, 150, 150);
  for (const POINT& p : {POINT{2, 2}, POINT{50, 300}, POINT{328, 593}, POINT{125, 100}})
    EXPECT_EQ(shown.at(p.x, p.y) == grey, !c.background) << p.x << "," << p.y;

  // Whatever exists works.
  if (c.knobs) {
    session.plugin->setParameter(0, 0.5f);
    session.drag(103, 41, 31);
    EXPECT_NEAR(session.plugin->getParameter(0), 0.55f, 1e-6f);
  }
  if (c.switches) {
    session.plugin->setParameter(35, 0.0f);
    session.click(180, 327);
    EXPECT_EQ(session.plugin->getParameter(35), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(BitmapSets, Drum2MissingBitmapsTest,
                         ::testing::Values(BitmapCase{"All", brakkum2Module, 6, 78, true},
                                           BitmapCase{"NoSwitchNoBackground", knobBitmapsModule, 0, 78, false},
                                           BitmapCase{"NoMaskNoBackground", switchAndStripModule, 6, 0, false},
                                           BitmapCase{"None", noBitmapsModule, 0, 0, false}),
                         [](const ::testing::TestParamInfo<BitmapCase>& info) { return info.param.name; });

}  // namespace
