// What a format's adapter hears from the toolkit through GuiEditorModel: the
// user's edits as gestures (begin, values, end), from the real control kinds
// driven by the pointer input the window system delivers. No window is
// needed: the editor routes input the same way closed as open. Then the
// VST 2.4 adapter's side: which host requests each model call becomes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AudioEffectX.h"
#include "GuiEditor.h"
#include "GuiEditorModel.h"
#include "GuiSelector.h"
#include "GuiValueBox.h"
#include "Vst2EditorAdapter.h"

namespace {

using Log = std::vector<std::string>;

// Writes every call as "begin 3", "perform 3 0.250 auto", "end 3".
class RecordingModel final : public GuiEditorModel {
 public:
  int parameterCount() override { return 8; }
  float parameterValue(int index) override { return index == 1 ? 0.5f : 0.0f; }
  std::string parameterName(int /*index*/) override { return "Name"; }
  void beginEdit(int index) override { log.push_back("begin " + std::to_string(index)); }
  void performEdit(int index, float value, bool automate) override {
    char text[64];
    std::snprintf(text, sizeof(text), "perform %d %.3f %s", index, static_cast<double>(value),
                  automate ? "auto" : "plain");
    log.push_back(text);
  }
  void endEdit(int index) override { log.push_back("end " + std::to_string(index)); }

  Log log;
};

// A value box on parameter 1 (automating) at (10, 10, 40 x 20), a selector
// on parameter 2 (not automating) at (60, 10, 40 x 20) with two options.
struct GestureCase {
  const char* what;
  std::function<void(GuiEditor&)> input;
  Log expected;
};

TEST(GuiEditorGestureTest, UserInputReachesTheModelAsGestures) {
  const std::vector<GestureCase> cases = {
      {"a drag: one gesture from the first change to the release",
       [](GuiEditor& e) {
         e.buttonPressed(20, 20);
         e.pointerMoved(20, 18);
         e.pointerMoved(20, 16);
         e.buttonReleased(20, 16);
       },
       {"begin 1", "perform 1 0.510 auto", "perform 1 0.520 auto", "end 1"}},
      {"a press and release without a move: no gesture",
       [](GuiEditor& e) {
         e.buttonPressed(20, 20);
         e.buttonReleased(20, 20);
       },
       {}},
      {"a drag ending outside the window still ends at the release",
       [](GuiEditor& e) {
         e.buttonPressed(20, 20);
         e.pointerMoved(20, -50);
         e.buttonReleased(20, -50);
       },
       {"begin 1", "perform 1 0.850 auto", "end 1"}},
      {"each wheel step is a gesture of its own",
       [](GuiEditor& e) {
         e.wheelTurned(20, 20, 1);
         e.wheelTurned(20, 20, -1);
       },
       {"begin 1", "perform 1 0.510 auto", "end 1", "begin 1", "perform 1 0.500 auto", "end 1"}},
      {"a selector's choice: one value, not automating",
       [](GuiEditor& e) {
         e.buttonPressed(70, 20);
         e.pointerMoved(70, 20 + 10 + 16);
         e.buttonReleased(70, 20 + 10 + 16);
       },
       {"begin 2", "perform 2 0.100 plain", "end 2"}},
      {"closing the window in a drag ends the gesture",
       [](GuiEditor& e) {
         e.buttonPressed(20, 20);
         e.pointerMoved(20, 10);
         e.close();
         e.pointerMoved(20, 0);
       },
       {"begin 1", "perform 1 0.550 auto", "end 1"}},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingModel model;
    GuiEditor editor(model, 200, 100);
    editor.addControl(new GuiValueBox(10, 10, 40, 20), 1, true);
    auto* selector = new GuiSelector(60, 10, 40, 20);
    selector->addOption("Lo", 0.0f);
    selector->addOption("Hi", 0.1f);
    editor.addControl(selector, 2, false);
    editor.refreshControls();
    c.input(editor);
    EXPECT_EQ(model.log, c.expected);
  }
}

TEST(GuiEditorGestureTest, HostChangesNeverComeBackAsEdits) {
  RecordingModel model;
  GuiEditor editor(model, 200, 100);
  auto* box = new GuiValueBox(10, 10, 40, 20);
  editor.addControl(box, 1, true);
  editor.hostChanged(1, 0.25f);
  editor.hostReloaded();
  editor.parameterChanged(1, 0.75f);
  EXPECT_EQ(box->getValue(), 0.75f);
  EXPECT_TRUE(model.log.empty());
}

// The VST 2.4 side: what the host hears for each model call.
struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  float opt;
  bool operator==(const HostCall&) const = default;
};
std::vector<HostCall> hostCalls;

class BareEffect final : public AudioEffectX {
 public:
  BareEffect() : AudioEffectX(host, 1, 4) {}
  void processReplacing(float** /*in*/, float** /*out*/, VstInt32 /*frames*/) override {}
  void setParameter(VstInt32 index, float value) override { sets.push_back({index, value}); }
  std::vector<std::pair<int, float>> sets;

 private:
  static VstIntPtr VSTCALLBACK host(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                    void* /*ptr*/, float opt) {
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
      hostCalls.push_back({opcode, index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
  }
};

TEST(Vst2EditorAdapterTest, AutomatedEditsReachTheHostUnbracketedPlainOnesOnlyThePlugin) {
  hostCalls.clear();
  BareEffect effect;
  Vst2EditorAdapter adapter(&effect);
  GuiEditorModel& model = adapter;
  model.beginEdit(3);
  model.performEdit(3, 0.25f, true);
  model.performEdit(3, 0.5f, true);
  model.endEdit(3);
  model.beginEdit(2);
  model.performEdit(2, 0.1f, false);
  model.endEdit(2);
  EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterAutomate, 3, 0.25f}, {audioMasterAutomate, 3, 0.5f}}));
  EXPECT_EQ(effect.sets, (std::vector<std::pair<int, float>>{{3, 0.25f}, {3, 0.5f}, {2, 0.1f}}));
}

}  // namespace
