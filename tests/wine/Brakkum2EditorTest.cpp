// Brakkum2's bitmap editor, loaded from the finished DLL and used through
// real window messages: its artwork as compiled into the library, what the
// window shows (checked against those bitmaps pixel for pixel), and what the
// user's changes reach at the host callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "../x11/EditorCases.h"
#include "EditorSession.h"

namespace {

// Layout and case tables shared with the X11 editor tests.
using editor_cases::knobX;
using editor_cases::knobY;
using editor_cases::switchX;

constexpr const char* kDll = "Brakkum2.dll";
constexpr int kWidth = 329;
constexpr int kHeight = 594;
constexpr int kKnob = 24;
constexpr int kFrames = 64;
constexpr int kSwitchWidth = 25;
constexpr int kSwitchHeight = 17;
constexpr int kSwitchY = 319;
constexpr int kFilterRow = 7;

// A bitmap resource of the library as the editor draws it: loaded with
// LoadBitmapA and read back as 32-bit pixels, top row first.
class ResourceBitmap {
 public:
  ResourceBitmap(HMODULE module, int id) {
    HBITMAP bitmap = ::LoadBitmapA(module, MAKEINTRESOURCEA(id));
    if (!bitmap) return;
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof(info), &info);
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(bitmap);
  }

  bool loaded() const { return !pixels.empty(); }
  COLORREF at(int x, int y) const {
    const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }

  int width = 0;
  int height = 0;

 private:
  std::vector<uint32_t> pixels;
};

// The header of a bitmap resource as stored in the library.
BITMAPINFOHEADER storedHeader(HMODULE module, int id) {
  BITMAPINFOHEADER header = {};
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (!found) return header;
  const void* data = ::LockResource(::LoadResource(module, found));
  if (data && ::SizeofResource(module, found) >= sizeof(header)) std::memcpy(&header, data, sizeof(header));
  return header;
}

bool isBlack(COLORREF colour) {
  return colour == RGB(0, 0, 0);
}

class Brakkum2EditorTest : public ::testing::Test {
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
  int knobMismatches(const WindowPixels& shown, int x, int y, int frame, const COLORREF* around = nullptr) const {
    int wrong = 0;
    for (int dy = 0; dy < kKnob; ++dy)
      for (int dx = 0; dx < kKnob; ++dx) {
        const COLORREF outside = around ? *around : background.at(x + dx, y + dy);
        const COLORREF expected = isBlack(mask.at(dx, dy)) ? strip.at(dx, frame * kKnob + dy) : outside;
        wrong += shown.at(x + dx, y + dy) != expected;
      }
    return wrong;
  }
  // Pixels of the knob's disc that differ from one colour.
  int discPixelsNot(const WindowPixels& shown, int x, int y, COLORREF colour) const {
    int wrong = 0;
    for (int dy = 0; dy < kKnob; ++dy)
      for (int dx = 0; dx < kKnob; ++dx)
        if (isBlack(mask.at(dx, dy))) wrong += shown.at(x + dx, y + dy) != colour;
    return wrong;
  }
  // Pixels of the switch in column that differ from frame 0 (lit) or 1.
  int switchMismatches(const WindowPixels& shown, int column, int frame) const {
    int wrong = 0;
    for (int dy = 0; dy < kSwitchHeight; ++dy)
      for (int dx = 0; dx < kSwitchWidth; ++dx)
        wrong += shown.at(switchX(column) + dx, kSwitchY + dy) != switchFrames.at(dx, frame * kSwitchHeight + dy);
    return wrong;
  }
  int frameOf(float value) const { return editor_cases::frameOf(value); }

  EditorSession session{kDll};
  ResourceBitmap mask{session.module(), 101};
  ResourceBitmap background{session.module(), 102};
  ResourceBitmap switchFrames{session.module(), 103};
  ResourceBitmap strip{session.module(), 104};
};

TEST_F(Brakkum2EditorTest, TheLibraryCarriesItsFourBitmapsInTheirFormats) {
  struct Expected {
    int id, width, height, bits;
  };
  for (const Expected& e : {Expected{101, 24, 24, 8}, Expected{102, 329, 594, 24}, Expected{103, 25, 34, 24},
                            Expected{104, 24, 1536, 32}}) {
    SCOPED_TRACE(e.id);
    const BITMAPINFOHEADER header = storedHeader(session.module(), e.id);
    EXPECT_EQ(header.biWidth, e.width);
    EXPECT_EQ(header.biHeight, e.height);
    EXPECT_EQ(header.biBitCount, e.bits);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  }
  EXPECT_EQ(background.width, kWidth);
  EXPECT_EQ(background.height, kHeight);
}

TEST_F(Brakkum2EditorTest, TheMaskIsTheDiscAndTheStripIsBlackAroundIt) {
  // Black columns per row, rows 0 to 11; rows 12 to 23 mirror them.
  const int spans[12][2] = {{9, 14}, {6, 17}, {5, 18}, {4, 19}, {3, 20}, {2, 21},
                            {1, 22}, {1, 22}, {1, 22}, {0, 23}, {0, 23}, {0, 23}};
  for (int y = 0; y < kKnob; ++y) {
    const int* span = spans[y < 12 ? y : 23 - y];
    for (int x = 0; x < kKnob; ++x) {
      const bool inside = x >= span[0] && x <= span[1];
      ASSERT_EQ(mask.at(x, y), inside ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
    }
  }
  // Around the disc the strip must leave the background unchanged when ORed.
  int lit = 0;
  for (int frame = 0; frame < kFrames; ++frame)
    for (int y = 0; y < kKnob; ++y)
      for (int x = 0; x < kKnob; ++x) lit += !isBlack(mask.at(x, y)) && strip.at(x, frame * kKnob + y) != RGB(0, 0, 0);
  EXPECT_EQ(lit, 0);

  // The white pointer turns clockwise from lower left (frame 0) through
  // straight up (between frames 31 and 32) to lower right (frame 63).
  auto pointerAngle = [&](int frame) {
    // Centre of the white, weighted by how far each pixel is above the
    // knob's lightest green.
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int y = 0; y < kKnob; ++y)
      for (int x = 0; x < kKnob; ++x) {
        const COLORREF c = strip.at(x, frame * kKnob + y);
        const int white = std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) - 170;
        if (white > 0) {
          sumX += white * (x + 0.5 - 12.0);
          sumY += white * (y + 0.5 - 12.0);
          ++count;
        }
      }
    EXPECT_GT(count, 0) << frame;
    return std::atan2(sumX, -sumY) * 180.0 / 3.14159265358979;  // clockwise from up
  };
  EXPECT_NEAR(pointerAngle(0), -140.0, 10.0);
  EXPECT_NEAR(pointerAngle(63), 140.0, 10.0);
  EXPECT_LT(pointerAngle(31), 0.0);
  EXPECT_GT(pointerAngle(32), 0.0);
  for (int frame = 1; frame < kFrames; ++frame) EXPECT_GT(pointerAngle(frame), pointerAngle(frame - 1)) << frame;
}

TEST_F(Brakkum2EditorTest, TheSwitchLampIsLitInTheFirstFrameOnly) {
  const COLORREF lit = switchFrames.at(12, 3);
  const COLORREF unlit = switchFrames.at(12, kSwitchHeight + 3);
  EXPECT_GT(GetRValue(lit), 200);
  EXPECT_GT(GetGValue(lit), 150);
  EXPECT_LT(GetBValue(lit), GetGValue(lit) - 40);                // yellow
  EXPECT_LT(std::abs(GetRValue(unlit) - GetBValue(unlit)), 16);  // grey
  EXPECT_TRUE(isBlack(switchFrames.at(8, kSwitchHeight + 3)));   // its black outline
}

TEST_F(Brakkum2EditorTest, TheBackgroundFillsTheWindowAndEveryControlSitsOnIt) {
  session.repaint();
  const WindowPixels shown = session.pixels();
  std::vector<bool> covered(static_cast<size_t>(kWidth * kHeight), false);
  auto cover = [&](int x, int y, int w, int h) {
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx) covered[static_cast<size_t>((y + dy) * kWidth + x + dx)] = true;
  };
  for (int column = 0; column < 6; ++column) {
    cover(switchX(column), kSwitchY, kSwitchWidth, kSwitchHeight);
    const int index = column * 14 + kFilterRow;
    EXPECT_EQ(switchMismatches(shown, column, parameter(index) > 0.5f ? 1 : 0), 0) << index;
    for (int row = 0; row < 14; ++row) {
      if (row == kFilterRow) continue;
      cover(knobX(column), knobY(row), kKnob, kKnob);
      EXPECT_EQ(knobMismatches(shown, knobX(column), knobY(row), frameOf(parameter(column * 14 + row))), 0)
          << column * 14 + row;
    }
  }
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!covered[static_cast<size_t>(y * kWidth + x)]) wrong += shown.at(x, y) != background.at(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(Brakkum2EditorTest, AKnobShowsTheFrameItsValueSelects) {
  const int x = knobX(2), y = knobY(3);  // parameter 31
  for (const editor_cases::FrameCase& c : editor_cases::kKnobFrames) {
    SCOPED_TRACE(c.value);
    hostSets(31, c.value);
    // Held within 0 to 1 as the plug-in takes it.
    EXPECT_EQ(parameter(31), std::clamp(c.value, 0.0f, 1.0f));
    // Drawn at once, and the same after a full repaint.
    EXPECT_EQ(knobMismatches(session.pixels(), x, y, c.frame), 0);
    session.repaint();
    EXPECT_EQ(knobMismatches(session.pixels(), x, y, c.frame), 0);
  }
}

TEST_F(Brakkum2EditorTest, AKnobIsDrawnAgainOnlyWhenItsFrameChanges) {
  const int x = knobX(0), y = knobY(0);
  const COLORREF paint = RGB(255, 0, 255);
  hostSets(0, 0.5f);
  ASSERT_EQ(knobMismatches(session.pixels(), x, y, 31), 0);
  // Paint over the knob: whatever draws it again shows up.
  HDC dc = ::GetDC(session.window());
  HBRUSH brush = ::CreateSolidBrush(paint);
  const RECT area = {x, y, x + kKnob, y + kKnob};
  ::FillRect(dc, &area, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(session.window(), dc);

  hostSets(0, 0.505f);  // frame 31 still: not drawn
  EXPECT_EQ(parameter(0), 0.505f);
  EXPECT_EQ(discPixelsNot(session.pixels(), x, y, paint), 0);

  hostSets(0, 0.52f);  // frame 32: drawn through the mask, the corners kept
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 32, &paint), 0);
}

// Drags one pixel per move message and checks the parameter after each.
void expectDrag(EditorSession& session, int index, int x, int y, const std::vector<editor_cases::SnapStep>& steps) {
  session.press(x, y);
  int at = 0;
  for (const editor_cases::SnapStep& step : steps) {
    // Walk one pixel at a time to the step's position.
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

TEST_F(Brakkum2EditorTest, DraggingDownHoldsAKnobAtZeroUntilThePointerComesBackSevenPixels) {
  const int x = knobX(0) + 12, y = knobY(0) + 12;  // voice 1 pitch: parameter 0
  hostSets(0, 0.1f);
  session.plugin().clearRequests();
  expectDrag(session, 0, x, y, editor_cases::kZeroSnapFromOneTenth);
  // Every change reached the host as automation of parameter 0; the held
  // pixels sent nothing.
  const std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), editor_cases::kZeroSnapAutomations);
  for (const HostRequest& request : automations) EXPECT_EQ(request.index, 0);
  EXPECT_EQ(automations[13].opt, 0.0f);
}

TEST_F(Brakkum2EditorTest, DraggingAPanKnobThroughTheMiddleHoldsItAtOneHalf) {
  const int x = knobX(5) + 12, y = knobY(12) + 12;  // voice 6 pan: parameter 82
  hostSets(82, 0.6f);
  expectDrag(session, 82, x, y, editor_cases::kPanSnapFromSixTenths);
}

TEST_F(Brakkum2EditorTest, DraggingUpStopsAtOneAndTheWheelChangesNothing) {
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
  EXPECT_EQ(session.wheel(x, y, -120), 0);
  EXPECT_EQ(session.wheel(switchX(1) + 12, kSwitchY + 8, 120), 0);
  EXPECT_EQ(parameter(15), 1.0f);
  EXPECT_EQ(parameter(21), switchBefore);
  EXPECT_TRUE(takeAutomations().empty());
}

TEST_F(Brakkum2EditorTest, TheKnobsTopLeftPixelIsOutsideItAndTheNextOneInside) {
  hostSets(0, 0.5f);
  session.plugin().clearRequests();
  session.press(91, 29);
  EXPECT_EQ(::GetCapture(), nullptr);
  session.move(91, 9);
  session.release(91, 9);
  EXPECT_EQ(parameter(0), 0.5f);
  EXPECT_TRUE(takeAutomations().empty());

  session.press(92, 30);
  EXPECT_EQ(::GetCapture(), session.window());
  session.move(92, 20);
  session.release(92, 20);
  const std::vector<HostRequest> automations = takeAutomations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_NEAR(automations[0].opt, 0.55f, 1e-6f);
  EXPECT_EQ(parameter(0), automations[0].opt);
}

TEST_F(Brakkum2EditorTest, TheColumnTwoSwitchTogglesParameter35WithoutAutomation) {
  const int x = 180, y = 327;
  hostSets(35, 0.0f);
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

  // Exactly one half: shown lit, and a click leaves it.
  hostSets(35, 0.5f);
  session.press(x, y);
  session.release(x, y);
  EXPECT_EQ(parameter(35), 0.5f);
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 0), 0);
  hostSets(35, 0.75f);
  EXPECT_EQ(switchMismatches(session.pixels(), 2, 1), 0);
}

TEST_F(Brakkum2EditorTest, ChangesFromAnotherThreadAreDrawnByTheWindowsThread) {
  const int x = knobX(0), y = knobY(0);
  hostSets(0, 0.0f);
  ASSERT_EQ(knobMismatches(session.pixels(), x, y, 0), 0);
  HostWindow::pumpMessages();

  // A host automating from its audio thread.
  std::thread([&] { session.plugin().setParameter(0, 1.0f); }).join();
  EXPECT_EQ(parameter(0), 1.0f);
  RECT update;
  ASSERT_TRUE(::GetUpdateRect(session.window(), &update, FALSE));
  EXPECT_LE(update.left, x);
  EXPECT_LE(update.top, y);
  EXPECT_GE(update.right, x + kKnob);
  EXPECT_GE(update.bottom, y + kKnob);
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 0), 0);  // nothing drawn on that thread
  HostWindow::pumpMessages();
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 63), 0);

  // A program change from that thread repaints the whole window.
  std::thread([&] { session.plugin().setProgram(2); }).join();
  ASSERT_TRUE(::GetUpdateRect(session.window(), &update, FALSE));
  EXPECT_EQ(update.right - update.left, kWidth);
  EXPECT_EQ(update.bottom - update.top, kHeight);
  HostWindow::pumpMessages();
  const WindowPixels shown = session.pixels();
  for (int index : {0, 17, 46, 82}) {
    const int column = index / 14, row = index % 14;
    EXPECT_EQ(knobMismatches(shown, knobX(column), knobY(row), frameOf(parameter(index))), 0) << index;
  }
}

TEST_F(Brakkum2EditorTest, ALoadedChunkAndAProgramChangeShowAtOnce) {
  const int x = knobX(4), y = knobY(13);  // parameter 69
  std::vector<uint8_t> bank = session.plugin().getChunk(false);
  ASSERT_EQ(bank.size(), 1440u);
  const int program = static_cast<int>(session.plugin().program());
  const float full = 1.0f;
  std::memcpy(bank.data() + program * 360 + 24 + 4 * 69, &full, sizeof(full));
  hostSets(69, 0.0f);
  ASSERT_EQ(knobMismatches(session.pixels(), x, y, 0), 0);
  ASSERT_EQ(session.plugin().setChunk(bank, false), 1440);
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, 63), 0);

  session.plugin().setProgram(program == 3 ? 0 : 3);
  EXPECT_EQ(knobMismatches(session.pixels(), x, y, frameOf(parameter(69))), 0);
}

TEST_F(Brakkum2EditorTest, CloseAndReopenShowTheSameEditor) {
  hostSets(40, 0.3f);  // changed while open
  const WindowPixels before = session.pixels();
  session.closeEditor();
  hostSets(41, 0.8f);  // changed while closed
  session.openEditor();
  ASSERT_NE(session.window(), nullptr);
  const WindowPixels after = session.pixels();
  EXPECT_EQ(knobMismatches(after, knobX(2), knobY(13), frameOf(0.8f)), 0);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (x < knobX(2) || x >= knobX(2) + kKnob || y < knobY(13) || y >= knobY(13) + kKnob)
        differing += after.at(x, y) != before.at(x, y);
  EXPECT_EQ(differing, 0);
}

TEST(Brakkum2TwoInstancesTest, TheClassIsReleasedWithTheSecondEditor) {
  auto first = std::make_unique<EditorSession>(kDll);
  ASSERT_TRUE(first->ready());
  HMODULE module = first->module();
  WNDCLASSA found;
  ASSERT_TRUE(::GetClassInfoA(module, "GVGui", &found));
  EXPECT_EQ(found.style, 0u);
  {
    EditorSession second(kDll);
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(second.module(), module);
    // The first plug-in goes (its editor with it); the second keeps the class.
    first.reset();
    ASSERT_EQ(::GetModuleHandleA(kDll), module);
    EXPECT_TRUE(::GetClassInfoA(module, "GVGui", &found));
    second.closeEditor();
    EXPECT_TRUE(::GetClassInfoA(module, "GVGui", &found));  // the editor object still lives
    second.openEditor();
    ASSERT_NE(second.window(), nullptr);
    second.plugin().close();  // the last editor of the library
    EXPECT_FALSE(::GetClassInfoA(module, "GVGui", &found));
  }
}

}  // namespace
