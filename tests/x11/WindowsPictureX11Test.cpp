// The X11 editors against the pictures the Windows x64 editors draw under
// Wine (tests/x11/reference, listed in cases.txt; the Windows build's test
// x11_reference_pictures renders them again and checks they still match).
// Brakkum2 must show the same pixels for every factory program and after
// knob drags and switch clicks made with real pointer events; Trommex the
// same pixels everywhere outside its text, and text in every caption, label,
// value box and selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EditorCases.h"
#include "PngFile.h"
#include "X11EditorSession.h"

namespace {

using namespace editor_cases;

struct Picture {
  std::string name;
  std::string plugin;
  int program = -1;  // -1: the plug-in's own
  std::vector<std::pair<int, float>> settings;
};

std::vector<Picture> pictures() {
  std::vector<Picture> found;
  std::ifstream file(std::string(REFERENCE_DIR) + "/cases.txt");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    Picture picture;
    std::string program;
    if (!(words >> picture.name >> picture.plugin >> program) || picture.name[0] == '#') continue;
    if (program != "-") picture.program = std::stoi(program);
    std::string setting;
    while (words >> setting) {
      const size_t equals = setting.find('=');
      picture.settings.push_back({std::stoi(setting.substr(0, equals)), std::stof(setting.substr(equals + 1))});
    }
    found.push_back(picture);
  }
  return found;
}

Picture picture(const std::string& name) {
  for (const Picture& found : pictures())
    if (found.name == name) return found;
  ADD_FAILURE() << "no picture " << name << " in cases.txt";
  return {};
}

std::string pathOf(const std::string& plugin) {
  if (plugin == "Trommex") return TROMMEX_PATH;
  if (plugin == "TrommexFixed") return TROMMEX_FIXED_PATH;
  return BRAKKUM2_PATH;
}

int differingPixels(const X11EditorHost::Pixels& shown, const PngFile& reference) {
  if (shown.width != reference.width || shown.height != reference.height) return shown.width * shown.height;
  int differing = 0;
  for (size_t i = 0; i < shown.rgb.size(); ++i) differing += shown.rgb[i] != reference.pixels[i];
  return differing;
}

TEST(WindowsPictureX11Test, Brakkum2ShowsTheWindowsPixelsForEveryFactoryProgram) {
  const std::vector<Picture> all = pictures();
  int checked = 0;
  for (const Picture& picture : all) {
    if (picture.plugin != "Brakkum2" || !picture.settings.empty()) continue;
    SCOPED_TRACE(picture.name);
    const PngFile reference(std::string(REFERENCE_DIR) + "/" + picture.name + ".png");
    ASSERT_TRUE(reference.loaded());
    // As the snapshot tools do: the program chosen before the editor opens.
    PluginHost host;
    ASSERT_EQ(host.load(BRAKKUM2_PATH), LoadStatus::loaded);
    host.setProgram(picture.program);
    X11EditorHost editor(host.effect());
    ASSERT_TRUE(editor.openEditor());
    EXPECT_EQ(differingPixels(editor.pixels(), reference), 0);
    // And chosen while it is open.
    host.setProgram(picture.program == 0 ? 1 : 0);
    editor.idle();
    EXPECT_NE(differingPixels(editor.pixels(), reference), 0);
    host.setProgram(picture.program);
    editor.idle();
    EXPECT_EQ(differingPixels(editor.pixels(), reference), 0);
    editor.closeEditor();
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

TEST(WindowsPictureX11Test, Brakkum2ShowsTheWindowsPixelsAfterKnobDragsAndSwitchClicks) {
  const Picture expected = picture("brakkum2-changed");
  const PngFile reference(std::string(REFERENCE_DIR) + "/brakkum2-changed.png");
  ASSERT_TRUE(reference.loaded());
  X11EditorSession session(BRAKKUM2_PATH);
  ASSERT_TRUE(session.ready());
  ASSERT_EQ(session.plugin().program(), expected.program);
  const auto knobCentre = [](int index, int& x, int& y) {
    x = knobX(index / 14) + 12;
    y = knobY(index % 14) + 12;
  };
  int x = 0, y = 0;
  // Pitch of voice 1 and tone volume of voice 4 all the way up, mod depth of
  // voice 2 all the way down.
  for (const auto& [index, pixelsDown] : {std::pair{0, -250}, std::pair{46, -250}, std::pair{15, 250}}) {
    knobCentre(index, x, y);
    session.drag(x, y, y + pixelsDown);
  }
  // Pan of voice 6 dragged down a pixel at a time until it is held at the middle.
  knobCentre(82, x, y);
  session.press(x, y);
  int down = 0;
  while (down < 100 && session.plugin().getParameter(82) != 0.5f) session.move(x, y + ++down);
  session.release(x, y + down);
  // The filter switches of voices 1 and 4 clicked.
  for (const int column : {0, 3}) {
    session.press(switchX(column) + 12, kSwitchY + 8);
    session.release(switchX(column) + 12, kSwitchY + 8);
  }
  ASSERT_EQ(expected.settings.size(), 6u);
  for (const auto& [index, value] : expected.settings) EXPECT_EQ(session.plugin().getParameter(index), value) << index;
  EXPECT_EQ(differingPixels(session.pixels(), reference), 0);
}

// Where Trommex writes text, the colour of the text and of what is under it.
struct TextArea {
  int x, y, width, height;
  uint32_t text;
  uint32_t ground;
};

std::vector<TextArea> trommexTextAreas(const TrommexBuild& build) {
  constexpr uint32_t kBlack = 0x000000, kLight = 0xFAFAFA;
  std::vector<TextArea> areas;
  for (int row = 0; row < build.rows; ++row) areas.push_back({5, kRowY[row], 60, 20, kLight, kBlack});
  for (int column = 0; column < 8; ++column) areas.push_back({kColumnX[column], 5, 40, 20, kLight, kBlack});
  areas.push_back({0, 350, 408, 30, kLight, kBlack});
  for (int column = 0; column < 8; ++column)
    for (int row = 0; row < build.rows; ++row) {
      // Inside the frame; the selector's text area ends at its button.
      const int width = row == kFilterRow ? 28 : 38;
      areas.push_back({kColumnX[column] + 1, kRowY[row] + 1, width, 18, kBlack, kLight});
    }
  return areas;
}

class TrommexWindowsPictureX11Test : public ::testing::TestWithParam<TrommexBuild> {};

TEST_P(TrommexWindowsPictureX11Test, EveryPixelOutsideTheTextIsTheWindowsOneAndEveryAreaHasText) {
  const TrommexBuild build = GetParam();
  const std::string name = build.rows == 14 ? "trommex" : "trommex-fixed";
  const PngFile reference(std::string(REFERENCE_DIR) + "/" + name + ".png");
  ASSERT_TRUE(reference.loaded());
  X11EditorSession session(pathOf(build.name));
  ASSERT_TRUE(session.ready());
  const X11EditorHost::Pixels shown = session.pixels();
  ASSERT_EQ(shown.width, reference.width);
  ASSERT_EQ(shown.height, reference.height);

  const std::vector<TextArea> areas = trommexTextAreas(build);
  std::vector<const TextArea*> areaOf(shown.rgb.size(), nullptr);
  for (const TextArea& area : areas)
    for (int y = area.y; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x) areaOf[static_cast<size_t>(y * shown.width + x)] = &area;
  // A pixel may differ only inside a text area: ours is the area's text
  // colour or its ground, Windows' (whose system font is smoothed) a shade
  // between the two.
  int wrong = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const uint32_t ours = shown.at(x, y), windows = reference.at(x, y);
      if (ours == windows) continue;
      const TextArea* area = areaOf[static_cast<size_t>(y * shown.width + x)];
      const auto textOrGround = [&](uint32_t colour) { return colour == area->text || colour == area->ground; };
      const auto between = [&](uint32_t colour) {
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t c = colour >> shift & 0xFF, t = area->text >> shift & 0xFF, g = area->ground >> shift & 0xFF;
          if (c < std::min(t, g) || c > std::max(t, g)) return false;
        }
        return true;
      };
      if (!area || !textOrGround(ours) || !between(windows)) {
        if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs outside the text";
      }
    }
  EXPECT_EQ(wrong, 0);
  // Text in every area, and the ground around it.
  for (const TextArea& area : areas) {
    int ink = 0, ground = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x) {
        ink += shown.at(x, y) == area.text;
        ground += shown.at(x, y) == area.ground;
      }
    EXPECT_GT(ink, 0) << "no text at " << area.x << "," << area.y;
    EXPECT_GT(ground, ink) << "at " << area.x << "," << area.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, TrommexWindowsPictureX11Test, ::testing::Values(kPerNote, kFixedNote),
                         [](const ::testing::TestParamInfo<TrommexBuild>& info) {
                           return std::string(info.param.rows == 14 ? "PerNote" : "FixedNote");
                         });

}  // namespace
