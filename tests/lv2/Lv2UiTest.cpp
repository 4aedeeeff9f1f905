// Each plug-in's LV2 UI loaded from its bundle through lv2ui_descriptor, in
// a parent window of the test's on a private Xvfb, beside the same
// instrument's VST 2.4 editor: the UI opens as the parent's child in the
// editor's size, shows what the VST 2.4 editor shows for the same values
// pixel for pixel, writes the user's edits (real pointer input through
// XTest) to the right ports with the values the VST 2.4 host hears, never
// writes back a value the host sent, and leaves no window behind. lilv sees
// one X11 UI per plug-in with the features it needs.
#include <gtest/gtest.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorCases.h"
#include "Lv2UiHost.h"
#include "X11EditorSession.h"

#if LV2_UI_TEST_LILV
#include <lilv/lilv.h>
#endif

namespace {

using namespace editor_cases;

// Every test runs once per UiEdition row, and most build an Lv2UiHost on that row's UI library and
// call instantiate before idle, pixels, portEvent or the pointer calls. The tests that compare
// editors also open an X11EditorSession on the VST 2.4 build, send both the same values or replay
// the same Gesture on both, and compare their screenshots with differingPixels. A port event shows
// only after the next idle, and takeWrites drains the writes the UI has made so far. Ports 0 to 2
// are the event and audio ports, so parameter i is port kFirstControl + i.
constexpr uint32_t kFirstControl = 3;

// One row per plug-in build: where its bundle, UI library and VST 2.4 build are, its two URIs, the
// editor size, and the parameter layout, with parameters = voices × slotsPerVoice (Trommex 8 × 14
// = 112, TrommexFixed 8 × 13 = 104, Brakkum2 6 × 14 = 84).
struct UiEdition {
  const char* name;
  const char* bundle;
  const char* uiLibrary;
  const char* vstPath;
  const char* pluginUri;
  const char* uiUri;
  int width;
  int height;
  int parameters;
  int slotsPerVoice;
  // Offset of the filter selector inside each voice's block of slots; in the edit test an index
  // with index % slotsPerVoice == filterSlot is set to 0.0 instead of 0.5.
  int filterSlot;
  // A filter value that differs from what a fresh UI shows, so sending it to the second voice's
  // selector must redraw.
  float otherFilter;
};

// Built once on first call; the path macros must be string literals, because each UI library path
// is formed by pasting a literal onto the bundle macro.
const std::vector<UiEdition>& uiEditions() {
  static const std::vector<UiEdition> all = {
      {"Trommex", TROMMEX_LV2, TROMMEX_LV2 "/Trommex_ui.so", TROMMEX_VST, "https://grumvald.example/plugins/trommex",
       "https://grumvald.example/plugins/trommex/ui", 408, 380, 112, 14, 5, 0.2f},
      {"TrommexFixed", TROMMEX_FIXED_LV2, TROMMEX_FIXED_LV2 "/TrommexFixed_ui.so", TROMMEX_FIXED_VST,
       "https://grumvald.example/plugins/trommex-fixed", "https://grumvald.example/plugins/trommex-fixed/ui", 408, 380,
       104, 13, 5, 0.3f},
      {"Brakkum2", BRAKKUM2_LV2, BRAKKUM2_LV2 "/Brakkum2_ui.so", BRAKKUM2_VST,
       "https://grumvald.example/plugins/brakkum2", "https://grumvald.example/plugins/brakkum2/ui", 329, 594, 84, 14, 7,
       1.0f},
  };
  return all;
}

// Found by gtest through argument-dependent lookup, so failure messages print the edition's name
// rather than the struct's bytes.
void PrintTo(const UiEdition& edition, std::ostream* out) {
  *out << edition.name;
}

// Gives each instantiated test its suffix, such as Editions/Lv2UiTest.OpensAs…/Trommex; the names
// in uiEditions() must therefore stay distinct and valid as identifiers.
std::string editionName(const testing::TestParamInfo<UiEdition>& info) {
  return info.param.name;
}

// Both Trommex rows are 408 wide and Brakkum2 is 329, so the width alone picks the gesture set in
// gesturesFor; a new row with width 408 would get the Trommex gestures.
bool isTrommex(const UiEdition& edition) {
  return edition.width == 408;
}

// How many pixels of two pictures of the same size differ (all of them when
// the sizes differ).
size_t differingPixels(const X11EditorHost::Pixels& a, const X11EditorHost::Pixels& b) {
  // The +1 keeps the count above zero even when both pictures are empty (a 0×0 against a 5×0 gives
  // 1), so any size mismatch fails an expected count of 0.
  if (a.width != b.width || a.height != b.height) return a.rgb.size() + b.rgb.size() + 1;
  size_t count = 0;
  // Each differing 0xRRGGBB word adds one, through bool to integer conversion.
  for (size_t i = 0; i < a.rgb.size(); ++i) count += a.rgb[i] != b.rgb[i];
  return count;
}

// Prints, for example, "(port 3, 0.730000) " per write, or "none" when there are none, for
// assertion messages.
std::string describeWrites(const std::vector<Lv2UiHost::Write>& writes) {
  std::string text;
  for (const Lv2UiHost::Write& w : writes)
    text += "(port " + std::to_string(w.port) + ", " + std::to_string(w.value) + ") ";
  return text.empty() ? "none" : text;
}

// A value the host sends to a control, through port_event on the LV2 side
// and setParameter on the VST 2.4 side.
struct HostValue {
  int index;
  float value;
};

// Values that change controls of every kind: the first voice's first
// control, a filter choice, the last parameter, a row in the middle, a
// second control of the fourth voice.
std::vector<HostValue> hostValuesFor(const UiEdition& e) {
  // For Trommex this gives indices 0, 14 + 5 = 19, 111, 2 × 14 + 6 = 34 and 3 × 14 + 1 = 43, that
  // is ports 3, 22, 114, 37 and 46.
  return {{0, 0.73f},
          {e.slotsPerVoice + e.filterSlot, e.otherFilter},
          {e.parameters - 1, 0.21f},
          {2 * e.slotsPerVoice + 6, 0.0f},
          {3 * e.slotsPerVoice + 1, 1.0f}};
}

// Carries no state of its own: every test builds its hosts from GetParam().
class Lv2UiTest : public testing::TestWithParam<UiEdition> {};

TEST_P(Lv2UiTest, TheDescriptorNamesTheUiAndOffersTheIdleInterfaceOnly) {
  const UiEdition& edition = GetParam();
  Lv2UiHost host(edition.uiLibrary);
  ASSERT_TRUE(host.ready()) << host.error();
  const LV2UI_Descriptor* descriptor = host.descriptor(0);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_STREQ(descriptor->URI, edition.uiUri);
  EXPECT_EQ(host.descriptor(1), nullptr);
  ASSERT_NE(descriptor->extension_data, nullptr);
  // The idle interface has to be there with a callable idle; each other URI in the loop, including
  // instance and data access, must return null.
  const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  ASSERT_NE(idle, nullptr);
  EXPECT_NE(idle->idle, nullptr);
  for (const char* other : {LV2_UI__showInterface, LV2_UI__resize, LV2_INSTANCE_ACCESS_URI, LV2_DATA_ACCESS_URI, ""})
    EXPECT_EQ(descriptor->extension_data(other), nullptr) << other;
}

TEST_P(Lv2UiTest, OpensAsTheParentsOnlyChildInTheEditorsSizeAndCleanupLeavesNoWindow) {
  const UiEdition& edition = GetParam();
  Lv2UiHost host(edition.uiLibrary);
  ASSERT_TRUE(host.ready()) << host.error();
  ASSERT_TRUE(host.children().empty());
  ASSERT_TRUE(host.instantiate(edition.pluginUri));
  ASSERT_NE(host.widget(), 0u);
  // The widget is the parent's one and only child, at (0, 0) and mapped.
  EXPECT_EQ(host.children(), std::vector<unsigned long>{host.widget()});
  const Lv2UiHost::Geometry shown = host.geometry(host.widget());
  ASSERT_TRUE(shown.exists);
  EXPECT_EQ(shown.x, 0);
  EXPECT_EQ(shown.y, 0);
  EXPECT_EQ(shown.width, edition.width);
  EXPECT_EQ(shown.height, edition.height);
  EXPECT_TRUE(shown.viewable);
  // The host is told the size through its resize feature.
  EXPECT_EQ(host.askedWidth(), edition.width);
  EXPECT_EQ(host.askedHeight(), edition.height);
  // An idle result of 0 means the UI stays open; a nonzero result would tell the host it closed.
  EXPECT_EQ(host.idle(), 0);
  EXPECT_EQ(host.pixels().width, edition.width);
  // Opening and drawing send nothing to the host.
  EXPECT_TRUE(host.takeWrites().empty());

  // The same host object is reused below, so cleanup must remove the widget before the second
  // instantiate.
  host.cleanup();
  EXPECT_TRUE(host.children().empty());

  // A host without the resize feature gets the same window.
  Lv2UiHost::Features noResize;
  // This host offers neither resize nor URID map, so the UI must size its window on its own.
  noResize.resize = false;
  noResize.uridMap = false;
  ASSERT_TRUE(host.instantiate(edition.pluginUri, noResize));
  EXPECT_EQ(host.children(), std::vector<unsigned long>{host.widget()});
  EXPECT_EQ(host.idle(), 0);
  EXPECT_EQ(host.pixels().height, edition.height);
  host.cleanup();
  EXPECT_TRUE(host.children().empty());
}

TEST_P(Lv2UiTest, WorksFromACopyOfItsDescriptor) {
  const UiEdition& edition = GetParam();
  Lv2UiHost host(edition.uiLibrary);
  ASSERT_TRUE(host.ready()) << host.error();
  Lv2UiHost::Features copied;
  copied.copiedDescriptor = true;
  // The UI is instantiated from a copy of its descriptor rather than the one the library handed
  // out, and must still open, redraw on a port event and refuse a foreign URI.
  ASSERT_TRUE(host.instantiate(edition.pluginUri, copied));
  EXPECT_EQ(host.children(), std::vector<unsigned long>{host.widget()});
  EXPECT_EQ(host.idle(), 0);
  const X11EditorHost::Pixels before = host.pixels();
  EXPECT_EQ(before.width, edition.width);
  // 0.9 on the first control differs from its default, so the next idle has to repaint something.
  host.portEvent(kFirstControl, 0.9f);
  EXPECT_EQ(host.idle(), 0);
  EXPECT_GT(differingPixels(host.pixels(), before), 0u);
  // Another plug-in's URI is still refused, copy or not.
  EXPECT_FALSE(host.instantiate("urn:another:plugin", copied));
  host.cleanup();
  EXPECT_TRUE(host.children().empty());
}

TEST_P(Lv2UiTest, RefusesWithoutParentOrIdleOrForAnotherPlugin) {
  const UiEdition& edition = GetParam();
  Lv2UiHost host(edition.uiLibrary);
  ASSERT_TRUE(host.ready()) << host.error();
  struct Case {
    const char* what;
    const char* pluginUri;
    std::function<void(Lv2UiHost::Features&)> change;
  };
  // Starts with the plug-in's own URI, so only an exact comparison refuses it.
  const std::string other = std::string(edition.pluginUri) + "-other";
  const Case cases[] = {
      {"no parent", edition.pluginUri, [](Lv2UiHost::Features& f) { f.parent = false; }},
      {"no idle interface", edition.pluginUri, [](Lv2UiHost::Features& f) { f.idle = false; }},
      {"a parent that is no window", edition.pluginUri, [](Lv2UiHost::Features& f) { f.parentWindow = 0x7ffffff; }},
      {"another plug-in", other.c_str(), [](Lv2UiHost::Features&) {}},
      {"the plug-in's UI URI", edition.uiUri, [](Lv2UiHost::Features&) {}},
      {"no plug-in", nullptr, [](Lv2UiHost::Features&) {}},
  };
  for (const Case& c : cases) {
    // Fresh features each round, so each case changes exactly one thing from the defaults.
    Lv2UiHost::Features features;
    c.change(features);
    EXPECT_FALSE(host.instantiate(c.pluginUri, features)) << c.what;
    EXPECT_TRUE(host.children().empty()) << c.what;
  }
  EXPECT_TRUE(host.takeWrites().empty());
  // Everything refused leaves the library fit for a good instance.
  EXPECT_TRUE(host.instantiate(edition.pluginUri));
  EXPECT_EQ(host.idle(), 0);
}

TEST_P(Lv2UiTest, ShowsWhatTheVstEditorShowsForTheSameValuesAndWritesNoneOfThemBack) {
  const UiEdition& edition = GetParam();
  X11EditorSession vst(edition.vstPath);
  ASSERT_TRUE(vst.ready());
  Lv2UiHost lv2(edition.uiLibrary);
  ASSERT_TRUE(lv2.ready()) << lv2.error();
  ASSERT_TRUE(lv2.instantiate(edition.pluginUri));
  // Both editors draw once before the first screenshot, so the comparison sees finished pictures.
  lv2.idle();
  vst.idle();

  // A fresh UI shows the port defaults: the VST 2.4 build's defaults.
  const X11EditorHost::Pixels defaults = lv2.pixels();
  ASSERT_EQ(defaults.width, edition.width);
  // A fresh UI must match the VST 2.4 editor to the pixel, that is show the same defaults.
  EXPECT_EQ(differingPixels(defaults, vst.pixels()), 0u);

  for (const HostValue& change : hostValuesFor(edition)) {
    SCOPED_TRACE("parameter " + std::to_string(change.index));
    const X11EditorHost::Pixels before = lv2.pixels();
    // The same value goes to the LV2 port and to the matching VST 2.4 parameter index, offset by
    // kFirstControl.
    lv2.portEvent(kFirstControl + static_cast<uint32_t>(change.index), change.value);
    vst.plugin().setParameter(change.index, change.value);
    // Drawn at the next idle, not before.
    EXPECT_EQ(differingPixels(lv2.pixels(), before), 0u);
    EXPECT_EQ(lv2.idle(), 0);
    vst.idle();
    const X11EditorHost::Pixels after = lv2.pixels();
    EXPECT_GT(differingPixels(after, before), 0u);
    // After both idles the LV2 picture must have changed and must equal the VST 2.4 editor's.
    EXPECT_EQ(differingPixels(after, vst.pixels()), 0u);
  }
  // The same value again changes nothing; neither does a second idle.
  const HostValue first = hostValuesFor(edition)[0];
  lv2.portEvent(kFirstControl + static_cast<uint32_t>(first.index), first.value);
  lv2.idle();
  lv2.idle();
  EXPECT_EQ(differingPixels(lv2.pixels(), vst.pixels()), 0u);
  const std::vector<Lv2UiHost::Write> writes = lv2.takeWrites();
  // No value the host sent, new or repeated, may come back as a write.
  EXPECT_TRUE(writes.empty()) << describeWrites(writes);
}

TEST_P(Lv2UiTest, IgnoresPortEventsThatAreNoControlValue) {
  const UiEdition& edition = GetParam();
  Lv2UiHost host(edition.uiLibrary);
  ASSERT_TRUE(host.ready()) << host.error();
  ASSERT_TRUE(host.instantiate(edition.pluginUri));
  host.idle();
  const X11EditorHost::Pixels before = host.pixels();
  const float value = 0.9f;
  const double wide = 0.9;
  // One past the final control port: for Trommex 3 + 112 = 115, while 114 is the last control.
  const uint32_t last = kFirstControl + static_cast<uint32_t>(edition.parameters);
  struct Case {
    const char* what;
    uint32_t port;
    uint32_t size;
    uint32_t protocol;
    const void* buffer;
  };
  const float nan = std::nanf("");
  const float infinity = INFINITY;
  const Case cases[] = {
      {"the event port", 0, sizeof(float), 0, &value},
      {"an audio port", 1, sizeof(float), 0, &value},
      {"an audio port", 2, sizeof(float), 0, &value},
      {"past the last control", last, sizeof(float), 0, &value},
      {"far past it", 0xFFFFFFFFu, sizeof(float), 0, &value},
      {"another protocol", kFirstControl, sizeof(float), 1, &value},
      {"a double", kFirstControl, sizeof(double), 0, &wide},
      {"no buffer", kFirstControl, sizeof(float), 0, nullptr},
      {"NaN", kFirstControl, sizeof(float), 0, &nan},
      {"infinity", kFirstControl + 1, sizeof(float), 0, &infinity},
  };
  for (const Case& c : cases) {
    // Each case goes through the four-argument portEvent, so size, protocol and buffer can each be
    // wrong on their own.
    host.portEvent(c.port, c.size, c.protocol, c.buffer);
    EXPECT_EQ(host.idle(), 0) << c.what;
    // A refused event must leave the picture as it was after the first idle.
    EXPECT_EQ(differingPixels(host.pixels(), before), 0u) << c.what;
  }
  const std::vector<Lv2UiHost::Write> writes = host.takeWrites();
  EXPECT_TRUE(writes.empty()) << describeWrites(writes);
  // The last control still takes a value.
  host.portEvent(last - 1, 0.05f);
  host.idle();
  EXPECT_GT(differingPixels(host.pixels(), before), 0u);
}

// One user gesture, made the same way in both editors.
struct Gesture {
  const char* what;
  std::function<void(const std::function<void(int, int)>& press, const std::function<void(int, int)>& move,
                     const std::function<void(int, int)>& release, const std::function<void(int, int, int)>& wheel)>
      perform;
};

// Coordinates are offsets from the layout tables and functions in EditorCases, the same for both
// editors since they draw the same picture.
std::vector<Gesture> gesturesFor(const UiEdition& edition) {
  std::vector<Gesture> gestures;
  if (isTrommex(edition)) {
    const int boxX = kColumnX[0] + 20, boxY = kRowY[0] + 10;
    // Moves 230 up, then back to 200 above the start, so the value has to clamp at the top and
    // then follow the pointer back.
    gestures.push_back({"a value box dragged up, past 1 and back", [=](auto press, auto move, auto release, auto) {
                          press(boxX, boxY);
                          move(boxX, boxY - 10);
                          move(boxX, boxY - 230);
                          move(boxX, boxY - 200);
                          release(boxX, boxY - 200);
                        }});
    const int wheelX = kColumnX[4] + 20, wheelY = kRowY[3] + 10;
    // Positive notches go out as Button4 clicks and negative ones as Button5 clicks, so this is
    // two clicks one way, then one the other.
    gestures.push_back({"two wheel notches on a value box", [=](auto, auto, auto, auto wheel) {
                          wheel(wheelX, wheelY, 2);
                          wheel(wheelX, wheelY, -1);
                        }});
    // The filter selector of column 3: "Bn" from the list (no automation in
    // VST 2.4).
    const int selectorX = kColumnX[2] + 11, selectorY = kRowY[kFilterRow] + 10;
    // The y the release lands on, chosen as the third entry of the list the press opens.
    const int bnRow = kRowY[kFilterRow] + 20 + 2 * 16 + 8;
    gestures.push_back({"the filter selector's third choice", [=](auto press, auto move, auto release, auto) {
                          press(selectorX, selectorY);
                          move(selectorX, bnRow);
                          release(selectorX, bnRow);
                        }});
    // Only the 14-slot Trommex gets this one; TrommexFixed has 13 slots per voice, so kRowY[13]
    // names a row it does not have.
    if (edition.slotsPerVoice == 14) {
      const int noteX = kColumnX[7] + 20, noteY = kRowY[13] + 10;
      gestures.push_back({"the last voice's Note dragged down", [=](auto press, auto move, auto release, auto) {
                            press(noteX, noteY);
                            move(noteX, noteY + 7);
                            release(noteX, noteY + 7);
                          }});
    }
  } else {
    const int x = knobX(1) + 12, y = knobY(0) + 12;
    gestures.push_back({"a knob dragged down", [=](auto press, auto move, auto release, auto) {
                          press(x, y);
                          // Moves to y + 1, 4, 7, 10, 13, 16 and 19, then releases at y + 20, a
                          // drag made of several small steps.
                          for (int step = 1; step <= 20; step += 3) move(x, y + step);
                          release(x, y + 20);
                        }});
    const int panX = knobX(5) + 12, panY = knobY(12) + 12;
    gestures.push_back(
        {"voice 6 pan dragged up out of its snap and the window", [=](auto press, auto move, auto release, auto) {
           press(panX, panY);
           move(panX, panY - 30);
           // y = -100 is above the window, so the drag goes on after the pointer has left it.
           move(panX, -100);
           release(panX, -100);
         }});
    gestures.push_back({"the column-two filter switch clicked", [=](auto press, auto, auto release, auto) {
                          press(180, 327);
                          release(180, 327);
                        }});
  }
  return gestures;
}

TEST_P(Lv2UiTest, TheUsersEditsGoToTheirPortsWithTheValuesTheVstHostHears) {
  const UiEdition& edition = GetParam();
  X11EditorSession vst(edition.vstPath);
  ASSERT_TRUE(vst.ready());
  Lv2UiHost lv2(edition.uiLibrary);
  ASSERT_TRUE(lv2.ready()) << lv2.error();
  ASSERT_TRUE(lv2.instantiate(edition.pluginUri));

  // The host's values first: room to move both ways, switches on low pass.
  for (int index = 0; index < edition.parameters; ++index) {
    const int slot = index % edition.slotsPerVoice;
    const float value = slot == edition.filterSlot ? 0.0f : 0.5f;
    lv2.portEvent(kFirstControl + static_cast<uint32_t>(index), value);
    vst.plugin().setParameter(index, value);
  }
  lv2.idle();
  vst.idle();
  // The setup must produce no LV2 writes; the VST 2.4 automations it caused are drained and
  // dropped so that only the gestures' own are counted.
  ASSERT_TRUE(lv2.takeWrites().empty());
  vst.takeAutomations();

  for (const Gesture& gesture : gesturesFor(edition)) {
    SCOPED_TRACE(gesture.what);
    std::vector<float> before(static_cast<size_t>(edition.parameters));
    // The VST 2.4 values before the gesture, the base for spotting changes that were never
    // announced.
    for (int i = 0; i < edition.parameters; ++i) before[static_cast<size_t>(i)] = vst.plugin().getParameter(i);

    // The gesture runs in full on the VST 2.4 editor first, then on the LV2 UI, through the same
    // pointer path.
    gesture.perform([&](int x, int y) { vst.press(x, y); }, [&](int x, int y) { vst.move(x, y); },
                    [&](int x, int y) { vst.release(x, y); }, [&](int x, int y, int n) { vst.wheel(x, y, n); });
    gesture.perform([&](int x, int y) { lv2.press(x, y); }, [&](int x, int y) { lv2.move(x, y); },
                    [&](int x, int y) { lv2.release(x, y); }, [&](int x, int y, int n) { lv2.wheel(x, y, n); });

    // What the VST 2.4 host hears, step by step, then every change it did
    // not hear (the filter choices) with its final value.
    std::vector<Lv2UiHost::Write> expected;
    std::vector<float> lastHeard = before;
    // Each automation the VST 2.4 host heard becomes one expected write of 4 bytes, protocol 0, in
    // the order heard.
    for (const HostRequest& automation : vst.takeAutomations()) {
      expected.push_back({kFirstControl + static_cast<uint32_t>(automation.index), 4, 0, automation.opt});
      lastHeard[static_cast<size_t>(automation.index)] = automation.opt;
    }
    for (int i = 0; i < edition.parameters; ++i) {
      const float now = vst.plugin().getParameter(i);
      // Bit patterns are compared, so a value that was never announced, or differs in any bit from
      // the last one heard, is expected once more with its final value after the automations.
      if (std::bit_cast<uint32_t>(now) != std::bit_cast<uint32_t>(lastHeard[static_cast<size_t>(i)]))
        expected.push_back({kFirstControl + static_cast<uint32_t>(i), 4, 0, now});
    }
    ASSERT_FALSE(expected.empty()) << "the gesture changed nothing";

    const std::vector<Lv2UiHost::Write> writes = lv2.takeWrites();
    // The writes must match in number and order, not just as a set.
    ASSERT_EQ(writes.size(), expected.size()) << describeWrites(writes) << " instead of " << describeWrites(expected);
    for (size_t k = 0; k < writes.size(); ++k) {
      EXPECT_EQ(writes[k].port, expected[k].port) << k;
      EXPECT_EQ(writes[k].size, sizeof(float)) << k;
      EXPECT_EQ(writes[k].protocol, 0u) << k;
      // Bit-exact equality: an LV2 write off by one rounding step fails.
      EXPECT_EQ(std::bit_cast<uint32_t>(writes[k].value), std::bit_cast<uint32_t>(expected[k].value)) << k;
    }
    EXPECT_EQ(differingPixels(lv2.pixels(), vst.pixels()), 0u);

    // The host echoing the written values back changes nothing and sends
    // nothing back again.
    for (const Lv2UiHost::Write& w : writes) lv2.portEvent(w.port, w.value);
    EXPECT_EQ(lv2.idle(), 0);
    EXPECT_TRUE(lv2.takeWrites().empty());
    EXPECT_EQ(differingPixels(lv2.pixels(), vst.pixels()), 0u);
  }
}

TEST_P(Lv2UiTest, IdleAnswersOneOnceTheHostDestroyedTheParent) {
  const UiEdition& edition = GetParam();
  Lv2UiHost host(edition.uiLibrary);
  ASSERT_TRUE(host.ready()) << host.error();
  ASSERT_TRUE(host.instantiate(edition.pluginUri));
  EXPECT_EQ(host.idle(), 0);
  // Destroys the window the UI was opened into; idle must then report 1 on this call and every
  // later one.
  host.destroyParent();
  EXPECT_EQ(host.idle(), 1);
  EXPECT_EQ(host.idle(), 1);
  // Values still arrive and nothing breaks; cleanup after the window went.
  host.portEvent(kFirstControl, 0.4f);
  EXPECT_EQ(host.idle(), 1);
  // cleanup must still succeed once its window is gone.
  host.cleanup();
  EXPECT_TRUE(host.takeWrites().empty());
}

TEST_P(Lv2UiTest, TwoUisOfOnePluginKeepTheirOwnValues) {
  const UiEdition& edition = GetParam();
  // Two hosts on the same library; each gets its own parent and widget.
  Lv2UiHost first(edition.uiLibrary, 0);
  Lv2UiHost second(edition.uiLibrary, 1);
  ASSERT_TRUE(first.ready()) << first.error();
  ASSERT_TRUE(second.ready()) << second.error();
  ASSERT_TRUE(first.instantiate(edition.pluginUri));
  ASSERT_TRUE(second.instantiate(edition.pluginUri));
  EXPECT_NE(first.widget(), second.widget());
  first.idle();
  second.idle();
  const X11EditorHost::Pixels untouched = second.pixels();
  EXPECT_EQ(differingPixels(first.pixels(), untouched), 0u);

  // Only the first UI gets the value; the second's picture must stay as it was.
  first.portEvent(kFirstControl, 0.95f);
  first.idle();
  second.idle();
  EXPECT_GT(differingPixels(first.pixels(), untouched), 0u);
  EXPECT_EQ(differingPixels(second.pixels(), untouched), 0u);

  // One closed, the other goes on.
  first.cleanup();
  // With the first UI cleaned up, the second still takes values and redraws.
  second.portEvent(kFirstControl, 0.95f);
  EXPECT_EQ(second.idle(), 0);
  EXPECT_GT(differingPixels(second.pixels(), untouched), 0u);
  EXPECT_TRUE(first.takeWrites().empty());
  EXPECT_TRUE(second.takeWrites().empty());
}

TEST_P(Lv2UiTest, TheLibraryLoadsAgainAfterUnloading) {
  const UiEdition& edition = GetParam();
  // Each round builds and destroys its own Lv2UiHost, so the library is opened and closed three
  // times.
  for (int round = 0; round < 3; ++round) {
    Lv2UiHost host(edition.uiLibrary);
    ASSERT_TRUE(host.ready()) << host.error();
    ASSERT_TRUE(host.instantiate(edition.pluginUri)) << round;
    EXPECT_EQ(host.idle(), 0);
    EXPECT_EQ(host.pixels().width, edition.width);
  }
}

#if LV2_UI_TEST_LILV

// lilv's check of a UI type against the host's widget type, as a host
// without suil makes it: only an X11 parent window.
unsigned supportsX11Only(const char* containerType, const char* uiType) {
  // Returns 1 only when the UI's type equals the host's widget type, so an X11UI passes and
  // nothing else does.
  return std::string(containerType) == uiType ? 1 : 0;
}

// Sorted so the result can be compared with the sorted literal lists below; the predicate node and
// the result set are freed before returning.
std::vector<std::string> nodesOf(LilvWorld* world, const LilvNode* subject, const char* predicate) {
  std::vector<std::string> found;
  LilvNode* p = lilv_new_uri(world, predicate);
  LilvNodes* nodes = lilv_world_find_nodes(world, subject, p, nullptr);
  LILV_FOREACH(nodes, i, nodes)
  found.emplace_back(lilv_node_as_uri(lilv_nodes_get(nodes, i)));
  lilv_nodes_free(nodes);
  lilv_node_free(p);
  std::sort(found.begin(), found.end());
  return found;
}

TEST_P(Lv2UiTest, LilvFindsOneSupportedX11UiWithTheFeaturesItNeeds) {
  const UiEdition& edition = GetParam();
  LilvWorld* world = lilv_world_new();
  // Loaded by path: no folder listing, so this runs under qemu-i386 too.
  const std::string bundleUri = "file://" + std::string(edition.bundle) + "/";
  LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
  lilv_world_load_bundle(world, bundle);
  LilvNode* pluginUri = lilv_new_uri(world, edition.pluginUri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
  ASSERT_NE(plugin, nullptr);

  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  // Exactly one UI is declared for the plug-in.
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), edition.uiUri);

  LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
  const LilvNode* type = nullptr;
  // On success lilv sets type to the UI type that matched.
  EXPECT_GT(lilv_ui_is_supported(ui, supportsX11Only, x11, &type), 0u);
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(lilv_node_as_uri(type), LV2_UI__X11UI);
  LilvNode* gtk = lilv_new_uri(world, LV2_UI__GtkUI);
  EXPECT_EQ(lilv_ui_is_supported(ui, supportsX11Only, gtk, &type), 0u);

  // lilv_file_uri_parse returns a path that has to be released with lilv_free.
  char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(std::string(binary), std::string(edition.uiLibrary));
  lilv_free(binary);

  // The UI's own file: what a host checks before it instantiates.
  ASSERT_GT(lilv_world_load_resource(world, lilv_ui_get_uri(ui)), 0);
  const LilvNode* uiNode = lilv_ui_get_uri(ui);
  // Expected lists are in sorted order, matching what nodesOf returns.
  EXPECT_EQ(nodesOf(world, uiNode, LV2_CORE__requiredFeature),
            (std::vector<std::string>{LV2_UI__idleInterface, LV2_UI__parent}));
  EXPECT_EQ(nodesOf(world, uiNode, LV2_CORE__optionalFeature),
            (std::vector<std::string>{LV2_UI__fixedSize, LV2_UI__noUserResize, LV2_UI__resize}));
  EXPECT_EQ(nodesOf(world, uiNode, LV2_CORE__extensionData), std::vector<std::string>{LV2_UI__idleInterface});
  // Nothing that reaches into the plug-in's instance, for the plug-in
  // either.
  const LilvNode* pluginNode = lilv_plugin_get_uri(plugin);
  // The plug-in's own required and optional features may not include instance or data access
  // either.
  for (const char* predicate : {LV2_CORE__requiredFeature, LV2_CORE__optionalFeature})
    for (const std::string& feature : nodesOf(world, pluginNode, predicate)) {
      EXPECT_NE(feature, LV2_INSTANCE_ACCESS_URI);
      EXPECT_NE(feature, LV2_DATA_ACCESS_URI);
    }

  lilv_node_free(gtk);
  lilv_node_free(x11);
  lilv_uis_free(uis);
  lilv_node_free(pluginUri);
  lilv_node_free(bundle);
  lilv_world_free(world);
}

#endif

// Runs every TEST_P once for each row of uiEditions(), named by editionName.
INSTANTIATE_TEST_SUITE_P(Editions, Lv2UiTest, testing::ValuesIn(uiEditions()), editionName);

}  // namespace
