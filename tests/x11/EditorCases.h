// The editors' layouts and the case tables their tests walk through, the
// same on every window system: where Trommex's columns and rows lie, how a
// value box follows a drag, which option the selector's hovered row picks,
// which film-strip frame a knob value shows, and how a dragged knob is held
// at its snap value.
#pragma once

#include <cmath>
#include <vector>

namespace editor_cases {

// --- Trommex -----------------------------------------------------------

constexpr int kColumnX[8] = {65, 107, 149, 191, 236, 278, 320, 362};
// Row tops, top to bottom; the last (Note) only in the per-note build.
constexpr int kRowY[14] = {25, 45, 65, 85, 105, 135, 155, 185, 205, 225, 255, 275, 295, 325};
// The slot of each row, top to bottom: not the slot order.
constexpr int kRowSlot[14] = {0, 1, 2, 3, 4, 8, 9, 5, 6, 7, 11, 10, 12, 13};
constexpr int kFilterRow = 7;

struct TrommexBuild {
  const char* name;
  int slotsPerVoice;
  int rows;
};
constexpr TrommexBuild kPerNote = {"Trommex", 14, 14};
constexpr TrommexBuild kFixedNote = {"TrommexFixed", 13, 13};

// One pointer move of a value-box drag that started at 0.5: pixels down
// from the press (negative: up), whether the host hears of it, and the
// value then.
struct ValueBoxStep {
  int pixelsDown;
  bool reported;
  float value;
};
inline const ValueBoxStep kValueBoxDrag[] = {
    {-1, true, 0.5f + 0.005f},            // up one pixel raises the value
    {0, true, (0.5f + 0.005f) - 0.005f},  // and back
    {-200, true, 1.0f},                   // clamped at 1
    {-240, false, 1.0f},                  // further up: nothing more to report
    {-239, true, 1.0f - 0.005f},          // the first pixel back counts at once
    {400, true, 0.0f},                    // clamped at 0
};

// The selector in column 3 (options Lo 0.0, Hi 0.1, Bn 0.2, No 0.3, starting
// at Hi): pressed in its box, moved to (dx, dy) from its top-left corner and
// released there, it ends on this option's value.
struct SelectorCase {
  int dx, dy;
  float chosen;
};
inline const SelectorCase kSelectorRows[] = {
    {11, 1, 0.1f},        // box rows 1 to 4: hovered -1, nothing chosen
    {11, 4, 0.1f},        //
    {11, 5, 0.0f},        // box rows 5 to 19: the first option
    {11, 19, 0.0f},       //
    {11, 20, 0.0f},       // list rows, 16 pixels each
    {11, 20 + 16, 0.1f},  // "Hi", already chosen
    {11, 20 + 40, 0.2f},  // "Bn"
    {11, 20 + 63, 0.3f},  // "No"
    {11, 20 + 64, 0.0f},  // below the list: the first option
    {29, 60, 0.2f},       // last column of the text area
    {30, 60, 0.0f},       // the button's column and right of it
    {0, 60, 0.0f},        // the left edge
    {100, 60, 0.0f},
};

// Points between Trommex's controls that hit nothing: the gap between
// columns 4 and 5, between rows 5 and 6, and the left column and top row of
// a value box.
struct Point {
  int x, y;
};
inline const Point kTrommexGaps[] = {{233, 35}, {85, 130}, {65, 35}, {85, 25}};

// --- Brakkum2 ----------------------------------------------------------

constexpr int kKnob = 24;
constexpr int kFrames = 64;
constexpr int kSwitchWidth = 25;
constexpr int kSwitchHeight = 17;
constexpr int kSwitchY = 319;
constexpr int kSwitchRow = 7;

inline int knobX(int column) {
  return 91 + 41 * column;
}
inline int knobY(int row) {
  return 29 + 41 * row;
}
inline int switchX(int column) {
  return 90 + 41 * column;
}
// The frame a knob value shows: trunc(63 x value) of the value clamped to 0..1.
inline int frameOf(float value) {
  return static_cast<int>(63.0f * std::fmin(std::fmax(value, 0.0f), 1.0f));
}

struct FrameCase {
  float value;
  int frame;
};
inline const std::vector<FrameCase> kKnobFrames = {
    {0.0f, 0},   {0.5f, 31}, {62.0f / 63.0f, 62}, {1.0f, 63}, {std::nextafter(1.0f / 63.0f, 0.0f), 0},
    {1.5f, 63},  // the plug-in holds it at 1, the knob shows the top
    {-0.25f, 0},
};

// A knob dragged down one pixel per move: after pixelsDown pixels from the
// press its parameter reads value (exactly when held at the snap value,
// else to within a float step).
struct SnapStep {
  int pixelsDown;
  float value;
  bool exact;
};
// A knob snapping to 0, from 0.1: held at 0 from the 14th pixel down, and
// freed only 7 pixels above the point where it was last taken.
inline const std::vector<SnapStep> kZeroSnapFromOneTenth = {
    {1, 0.095f, false},   //
    {12, 0.04f, false},   //
    {13, 0.035f, false},  //
    {14, 0.0f, true},     // within 0.034 of 0: held there
    {60, 0.0f, true},     //
    {8, 0.0f, true},      // back up to 6 pixels below the 13th
    {7, 0.0f, true},      //
    {6, 0.035f, false},   // 7 pixels above it: out of the zone
    {5, 0.04f, false},    //
};
// Automations that drag sends: 13 steps down, the hold at 0, two steps up.
constexpr size_t kZeroSnapAutomations = 13 + 1 + 2;
// A pan knob, from 0.6, held at the middle from the 14th to the 19th pixel.
inline const std::vector<SnapStep> kPanSnapFromSixTenths = {
    {13, 0.535f, false}, {14, 0.5f, true}, {19, 0.5f, true}, {20, 0.465f, false}, {21, 0.46f, false},
};

}  // namespace editor_cases
