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

#include "../x11/Brakkum2EditorChecks.h"
#include "../x11/EditorCases.h"
#include "EditorSession.h"

namespace {

// Layout, case tables and checks shared with the X11 editor tests.
using namespace editor_cases;

constexpr const char* kDll = "Brakkum2.dll";
constexpr int kWidth = kBrakkum2Width;
constexpr int kHeight = kBrakkum2Height;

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
    ASSERT_TRUE(pictures.loaded());
  }

  float parameter(int index) { return session.plugin().getParameter(index); }
  void hostSets(int index, float value) { session.plugin().setParameter(index, value); }
  std::vector<HostRequest> takeAutomations() { return session.takeAutomations(); }

  int knobMismatches(const WindowPixels& shown, int x, int y, int frame) const {
    return pictures.knobMismatches(shown, x, y, frame);
  }
  int switchMismatches(const WindowPixels& shown, int column, int frame) const {
    return pictures.switchMismatches(shown, column, frame);
  }
  // Host changes are drawn at once.
  static void settle() {}

  EditorSession session{kDll};
  ResourceBitmap mask{session.module(), 101};
  ResourceBitmap background{session.module(), 102};
  ResourceBitmap switchFrames{session.module(), 103};
  ResourceBitmap strip{session.module(), 104};
  const Brakkum2Pictures<ResourceBitmap, COLORREF> pictures{mask, background, switchFrames, strip};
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
    const int index = column * 14 + kSwitchRow;
    EXPECT_EQ(switchMismatches(shown, column, parameter(index) > 0.5f ? 1 : 0), 0) << index;
    for (int row = 0; row < 14; ++row) {
      if (row == kSwitchRow) continue;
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
  // Paints over the knob: whatever draws it again shows up.
  const auto paintOver = [this](int x, int y, int width, int height, COLORREF colour) {
    HDC dc = ::GetDC(session.window());
    HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT area = {x, y, x + width, y + height};
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(session.window(), dc);
  };
  checkKnobDrawnOnlyOnANewFrame(session, pictures, RGB(255, 0, 255), paintOver, settle);
}

TEST_F(Brakkum2EditorTest, DraggingDownHoldsAKnobAtZeroUntilThePointerComesBackSevenPixels) {
  checkZeroSnap(session);
}

TEST_F(Brakkum2EditorTest, DraggingAPanKnobThroughTheMiddleHoldsItAtOneHalf) {
  checkPanSnap(session, pictures);
}

TEST_F(Brakkum2EditorTest, DraggingUpStopsAtOneAndTheWheelChangesNothing) {
  checkDragUpStopsAtOne(session);
  const int x = knobX(1) + 12, y = knobY(1) + 12;  // parameter 15

  const float switchBefore = parameter(21);
  EXPECT_EQ(session.wheel(x, y, -120), 0);
  EXPECT_EQ(session.wheel(switchX(1) + 12, kSwitchY + 8, 120), 0);
  EXPECT_EQ(parameter(15), 1.0f);
  EXPECT_EQ(parameter(21), switchBefore);
  EXPECT_TRUE(takeAutomations().empty());
}

TEST_F(Brakkum2EditorTest, TheKnobsTopLeftPixelIsOutsideItAndTheNextOneInside) {
  checkKnobEdge(session, [this](bool inside) { EXPECT_EQ(::GetCapture(), inside ? session.window() : nullptr); });
}

TEST_F(Brakkum2EditorTest, TheColumnTwoSwitchTogglesParameter35WithoutAutomation) {
  checkSwitchToggle(session, pictures, settle);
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
  checkLoadedChunkShows(session, pictures, settle);
}

TEST_F(Brakkum2EditorTest, CloseAndReopenShowTheSameEditor) {
  checkCloseAndReopen(session, pictures, settle, [this] {
    session.openEditor();
    return session.window() != nullptr;
  });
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
