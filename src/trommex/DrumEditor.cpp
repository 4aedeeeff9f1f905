/*
 * Builds Trommex's editor window as a fixed pixel grid. There are row captions down the left,
 * column numbers along the top, a title at the bottom, and one control per voice and slot, each
 * bound to that voice's parameter index. Value boxes edit most parameters. The Filter row uses
 * selectors whose options store the values in kFilterOptions.
 */
#include "DrumEditor.h"

#include <new>

#include "GuiCanvas.h"
#include "GuiLabel.h"
#include "GuiParamLabel.h"
#include "GuiSelector.h"
#include "GuiValueBox.h"
#include "TrommexConfig.h"

using namespace trommex;

namespace {

constexpr int kWidth = 408;
constexpr int kHeight = 380;
constexpr int kColumnWidth = 40;
constexpr int kRowHeight = 20;

// Left edges of the voice columns: 2-pixel gaps, 5 pixels between "4" and "5".
constexpr int kColumnX[kNumVoices] = {65, 107, 149, 191, 236, 278, 320, 362};
constexpr const char* kColumnNames[kNumVoices] = {"1", "2", "3", "4", "5", "6", "7", "8"};

struct Row {
  int y;
  int slot;
};

// Top to bottom; not the slot order. 10-pixel gaps after rows 5, 7, 10, 13.
// The last row (Note) exists in the per-note build only.
constexpr Row kRows[] = {
    {25, kPitch},         {45, kModAmt},    {65, kModRate}, {85, kToneRelease}, {105, kToneVol},
    {135, kNoiseRelease}, {155, kNoiseVol}, {185, kFilter}, {205, kCut},        {225, kRes},
    {255, kCrush},        {275, kPan},      {295, kOutVol}, {325, kNote},
};
// The loops read only the first kSlotsPerVoice entries of kRows, which is how a build with fewer
// slots leaves out the Note row at the end.
constexpr int kNumRows = kSlotsPerVoice;

struct FilterOption {
  const char* name;
  float value;
};
// Selecting an option stores its value in the voice's Filter parameter.
constexpr FilterOption kFilterOptions[] = {{"Lo", 0.0f}, {"Hi", 0.1f}, {"Bn", 0.2f}, {"No", 0.3f}};

}  // namespace

DrumEditor::DrumEditor(GuiEditorModel& model) : GuiEditor(model, kWidth, kHeight, kDrawnEditor) {
  foreColor = guiRgb(0, 0, 0);
  backColor = guiRgb(250, 250, 250);
  windowColor = guiRgb(100, 150, 150);

  // Each row caption is bound to the slot number, which is also voice 1's parameter index for that
  // slot.
  for (int r = 0; r < kNumRows; ++r) addControl(new GuiParamLabel(5, kRows[r].y, 60, kRowHeight), kRows[r].slot, true);
  for (int v = 0; v < kNumVoices; ++v)
    addControl(new GuiLabel(kColumnX[v], 5, kColumnWidth, kRowHeight, kColumnNames[v]), -1, true);
  // The title spans the full width from y 350 to 380, below the Note row that ends at 345.
  addControl(new GuiLabel(0, 350, kWidth, 30, "Grumvald' BRAKKUM"), -1, true);

  for (int v = 0; v < kNumVoices; ++v) {
    for (int r = 0; r < kNumRows; ++r) {
      // The store is voice-major: voice v's slots start at v * kSlotsPerVoice.
      const int index = v * kSlotsPerVoice + kRows[r].slot;
      if (kRows[r].slot == kFilter) {
        // The filter choice is not automatable: the selector reports with
        // setParameter.
        auto* selector = new GuiSelector(kColumnX[v], kRows[r].y, kColumnWidth, kRowHeight);
        for (const FilterOption& option : kFilterOptions) selector->addOption(option.name, option.value);
        addControl(selector, index, false);
      } else {
        addControl(new GuiValueBox(kColumnX[v], kRows[r].y, kColumnWidth, kRowHeight), index, true);
      }
    }
  }
}

GuiEditor* DrumEditor::create(GuiEditorModel& model) {
  // nothrow covers only the allocation of the editor itself.
  return new (std::nothrow) DrumEditor(model);
}
