#include "Drum2Editor.h"

#include <new>

#include "Brakkum2Config.h"
#include "GuiBitmapResource.h"
#include "GuiImageKnob.h"
#include "GuiImageSwitch.h"

using namespace brakkum2;

namespace {

constexpr int kWidth = 329;
constexpr int kHeight = 594;

// Bitmap resources of the library.
constexpr int kKnobMaskResource = 101;
constexpr int kBackgroundResource = 102;
constexpr int kSwitchResource = 103;
constexpr int kKnobStripResource = 104;

// Knob columns step 41 pixels from x 91, rows 41 pixels from y 29. The
// switch is one pixel wider and seven lower than a knob would be.
constexpr int kKnobX = 91;
constexpr int kKnobY = 29;
constexpr int kGridStep = 41;
constexpr int kKnobSize = 24;
constexpr int kSwitchX = 90;
constexpr int kSwitchY = 319;

// The strip holds 64 frames of 24 x 24; within 0.034 of its row's snap
// value a dragged knob is held there.
constexpr int kFrameHeight = 24;
constexpr int kFrameCount = 64;
constexpr float kSnapRange = 0.034f;

// Snap value of each knob row (the switch row has none); pan snaps to the
// middle.
constexpr float kRowSnapValue[kSlotsPerVoice] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f};

}  // namespace

Drum2Editor::Drum2Editor(GuiEditorModel& model) : GuiEditor(model, kWidth, kHeight, kBitmapEditor) {
  backgroundBitmapOwned = GuiBitmapResource::load(kBackgroundResource);
  knobStripBitmap = GuiBitmapResource::load(kKnobStripResource);
  knobMaskBitmap = GuiBitmapResource::load(kKnobMaskResource);
  switchBitmap = GuiBitmapResource::load(kSwitchResource);

  // Without its picture the window is filled with windowColor.
  backgroundBitmap = backgroundBitmapOwned;
  useBackgroundBitmap = backgroundBitmapOwned != nullptr;

  // A control is only made when its bitmaps loaded. The filter-mode
  // switches are not automatable: they report with setParameter.
  if (switchBitmap) {
    for (int column = 0; column < kNumVoices; ++column)
      addControl(new GuiImageSwitch(kSwitchX + kGridStep * column, kSwitchY, switchBitmap),
                 column * kSlotsPerVoice + kFilterMode, false);
  }
  if (knobStripBitmap && knobMaskBitmap) {
    for (int row = 0; row < kSlotsPerVoice; ++row) {
      if (row == kFilterMode) continue;
      for (int column = 0; column < kNumVoices; ++column) {
        const int x = kKnobX + kGridStep * column;
        const int y = kKnobY + kGridStep * row;
        addControl(new GuiImageKnob(x, y, kKnobSize, kKnobSize, kSnapRange, kRowSnapValue[row], knobStripBitmap,
                                    knobMaskBitmap, kFrameHeight, kFrameCount),
                   column * kSlotsPerVoice + row, true);
      }
    }
  }
}

Drum2Editor::~Drum2Editor() {
  // The controls only borrow these; none draws from here on.
  GuiBitmapResource::release(backgroundBitmapOwned);
  GuiBitmapResource::release(switchBitmap);
  GuiBitmapResource::release(knobStripBitmap);
  GuiBitmapResource::release(knobMaskBitmap);
}

GuiEditor* Drum2Editor::create(GuiEditorModel& model) {
  return new (std::nothrow) Drum2Editor(model);
}
