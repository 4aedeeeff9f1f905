// Each plug-in's LV2 UI in a real host: jalv.gtk3 finds the plug-in by URI
// on LV2_PATH (the built bundles), embeds its X11 UI in a GTK window through
// suil and drives it with its own idle calls. The UI shows the control
// values jalv was started with exactly as the VST 2.4 editor shows the same
// values, takes a real drag (XTest) as the VST 2.4 editor does, and goes
// away with jalv, which quits cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EditorCases.h"
#include "JalvHost.h"
#include "X11EditorSession.h"
#include "X11WindowProbe.h"

namespace {

using namespace editor_cases;

struct HostControl {
  const char* symbol;
  int index;
  float value;
  const char* text;  // as jalv is given it
};

struct JalvCase {
  const char* name;
  const char* pluginUri;
  const char* vstPath;
  int width;
  int height;
  std::vector<HostControl> controls;
  // A drag: press at (x, fromY), one move to (x, toY), release there.
  int dragX;
  int dragFromY;
  int dragToY;
};

const std::vector<JalvCase>& jalvCases() {
  static const std::vector<JalvCase> all = {
      {
          "Trommex",
          "https://grumvald.example/plugins/trommex",
          TROMMEX_VST,
          408,
          380,
          {{"v1_pitch", 0, 0.9f, "0.9"}, {"v2_filter", 14 + 5, 0.2f, "0.2"}, {"v8_note", 7 * 14 + 13, 0.5f, "0.5"}},
          kColumnX[1] + 20,
          kRowY[0] + 10,
          kRowY[0],
      },
      {
          "TrommexFixed",
          "https://grumvald.example/plugins/trommex-fixed",
          TROMMEX_FIXED_VST,
          408,
          380,
          {{"v1_pitch", 0, 0.9f, "0.9"}, {"v2_filter", 13 + 5, 0.3f, "0.3"}},
          kColumnX[1] + 20,
          kRowY[0] + 10,
          kRowY[0],
      },
      {
          "Brakkum2",
          "https://grumvald.example/plugins/brakkum2",
          BRAKKUM2_VST,
          329,
          594,
          {{"v1_pitch", 0, 0.9f, "0.9"}, {"v2_filter", 14 + 7, 1.0f, "1.0"}},
          knobX(1) + 12,
          knobY(0) + 12,
          knobY(0) + 32,
      },
  };
  return all;
}

void PrintTo(const JalvCase& c, std::ostream* out) {
  *out << c.name;
}

size_t differingPixels(const X11EditorHost::Pixels& a, const X11EditorHost::Pixels& b) {
  if (a.width != b.width || a.height != b.height) return a.rgb.size() + b.rgb.size() + 1;
  size_t count = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) count += a.rgb[i] != b.rgb[i];
  return count;
}

// Polls until `done` holds or jalv's own pace has had ample time: the host
// idles its UI when it pleases.
bool eventually(const std::function<bool()>& done) {
  for (int tries = 0; tries < 600; ++tries) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class Lv2JalvTest : public testing::TestWithParam<JalvCase> {};

TEST_P(Lv2JalvTest, EmbedsTheEditorShowsTheHostsValuesTakesADragAndQuitsCleanly) {
  const JalvCase& c = GetParam();
  std::vector<std::string> settings;
  for (const HostControl& control : c.controls) settings.push_back(std::string(control.symbol) + "=" + control.text);
  const std::string logs = testing::TempDir();
  JalvHost jalv({JALV_GTK3, JACKD, JACK_WAIT}, LV2_DIST, c.pluginUri, settings, logs);
  ASSERT_TRUE(jalv.started()) << "no JACK server; see " << logs;

  // The UI's window: the one window of the editor's size without children.
  X11WindowProbe probe;
  ASSERT_TRUE(probe.connected());
  unsigned long ui = 0;
  ASSERT_TRUE(eventually([&] {
    const std::vector<unsigned long> found = probe.shownLeavesOfSize(c.width, c.height);
    ui = found.size() == 1 ? found[0] : 0;
    return ui != 0 || !jalv.running();
  }));
  ASSERT_NE(ui, 0u) << jalv.log();
  // jalv's window (no window manager puts it anywhere) out of the way of
  // the VST 2.4 editor's place.
  probe.moveTopLevel(probe.topLevelOf(ui), 2000, 300);

  X11EditorSession vst(c.vstPath);
  ASSERT_TRUE(vst.ready());
  for (const HostControl& control : c.controls) vst.plugin().setParameter(control.index, control.value);
  vst.idle();
  const X11EditorHost::Pixels expected = vst.pixels();
  EXPECT_TRUE(eventually([&] { return differingPixels(probe.pixels(ui), expected) == 0; }))
      << differingPixels(probe.pixels(ui), expected) << " pixels differ from the VST 2.4 editor's";

  vst.drag(c.dragX, c.dragFromY, c.dragToY);
  ASSERT_FALSE(vst.takeAutomations().empty());
  const X11EditorHost::Pixels dragged = vst.pixels();
  ASSERT_GT(differingPixels(dragged, expected), 0u);
  probe.press(ui, c.dragX, c.dragFromY);
  probe.move(ui, c.dragX, c.dragToY);
  probe.release(ui, c.dragX, c.dragToY);
  EXPECT_TRUE(eventually([&] { return differingPixels(probe.pixels(ui), dragged) == 0; }))
      << differingPixels(probe.pixels(ui), dragged) << " pixels differ from the VST 2.4 editor's after the drag";

  EXPECT_EQ(jalv.stop(), 0) << jalv.log();
  EXPECT_EQ(probe.pixels(ui).width, 0) << "the UI's window outlived jalv";
  EXPECT_EQ(probe.shownLeavesOfSize(c.width, c.height), std::vector<unsigned long>{vst.editor().editorWindow()});
}

INSTANTIATE_TEST_SUITE_P(Editions, Lv2JalvTest, testing::ValuesIn(jalvCases()),
                         [](const testing::TestParamInfo<JalvCase>& info) { return std::string(info.param.name); });

}  // namespace
