// All three libraries in one process with their editors open, loaded and
// unloaded the way a host does it (dlopen and dlclose; nothing in this
// program keeps them mapped the way the host harness does): once one is
// unloaded, the others' editors keep drawing and answering.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "X11EditorHost.h"

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

struct Library {
  const char* name;
  const char* path;
  int x, y;  // a knob or value box to drag
};
const Library kLibraries[] = {{"Trommex", TROMMEX_PATH, 85, 35},
                              {"TrommexFixed", TROMMEX_FIXED_PATH, 85, 35},
                              {"Brakkum2", BRAKKUM2_PATH, 103, 41}};

bool loaded(const char* path) {
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

struct Automation {
  AEffect* effect;
  VstInt32 index;
  float value;
};

// A plug-in loaded the way a host loads it (dlopen, no harness: the harness
// keeps libraries mapped), its editor open in an X11EditorHost.
struct LoadedPlugin {
  void* library = nullptr;
  AEffect* effect = nullptr;
  std::unique_ptr<X11EditorHost> editor;

  static std::vector<Automation>& automations() {
    static std::vector<Automation> all;
    return all;
  }
  static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                        void* /*ptr*/, float opt) {
    if (opcode == audioMasterAutomate) automations().push_back({effect, index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
  }

  explicit LoadedPlugin(const char* path) {
    library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    using Entry = AEffect* (*)(audioMasterCallback);
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, "VSTPluginMain"));
    effect = entry ? entry(callback) : nullptr;
    if (!effect) return;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    editor = std::make_unique<X11EditorHost>(effect);
    if (!editor->openEditor()) editor.reset();
  }
  ~LoadedPlugin() {
    if (editor) editor->closeEditor();
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    if (editor) editor->forgetEffect();
    editor.reset();
    if (library) ::dlclose(library);
  }
  bool ready() const { return editor != nullptr; }

  // One drag up by 10 pixels: the host must hear of exactly that parameter.
  void expectDragReported(const Library& where, int index) {
    effect->setParameter(effect, index, 0.5f);
    automations().clear();
    editor->drag(where.x, where.y, where.y - 10);
    ASSERT_EQ(automations().size(), 1u);
    EXPECT_EQ(automations()[0].effect, effect);
    EXPECT_EQ(automations()[0].index, index);
    EXPECT_NEAR(automations()[0].value, 0.55f, 1e-6f);
    EXPECT_EQ(effect->getParameter(effect, index), automations()[0].value);
  }
  // Exposes the whole window and lets the next idle repaint it.
  void repaint() {
    XClearArea(editor->connection(), editor->editorWindow(), 0, 0, 0, 0, True);
    editor->idle();
  }
};

TEST(EditorLifeX11, AllThreeLibrariesWithEditorsOpenOneUnloadedTheOthersKeepGoing) {
  std::vector<std::unique_ptr<LoadedPlugin>> plugins;
  for (const Library& library : kLibraries) {
    plugins.push_back(std::make_unique<LoadedPlugin>(library.path));
    ASSERT_TRUE(plugins.back()->ready()) << library.name;
  }
  for (size_t i = 0; i < 3; ++i) plugins[i]->expectDragReported(kLibraries[i], 0);
  std::vector<X11EditorHost::Pixels> before;
  for (const auto& plugin : plugins) before.push_back(plugin->editor->pixels());

  // Trommex goes: editor closed, plug-in closed, library unloaded.
  plugins[0].reset();
  EXPECT_FALSE(loaded(TROMMEX_PATH));
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(kLibraries[i].name);
    plugins[i]->repaint();
    EXPECT_EQ(plugins[i]->editor->pixels(), before[i]);
    plugins[i]->expectDragReported(kLibraries[i], 0);
    plugins[i]->editor->closeEditor();
    ASSERT_TRUE(plugins[i]->editor->openEditor());
    EXPECT_EQ(plugins[i]->editor->pixels(), before[i]);
    plugins[i]->expectDragReported(kLibraries[i], 0);
  }
  // Brakkum2 goes too, with its editor still open: the plug-in's close takes
  // the editor and its connection with it.
  plugins[2]->effect->dispatcher(plugins[2]->effect, effClose, 0, 0, nullptr, 0.0f);
  plugins[2]->effect = nullptr;
  plugins[2]->editor->forgetEffect();
  plugins[2].reset();
  EXPECT_FALSE(loaded(BRAKKUM2_PATH));
  plugins[1]->repaint();
  EXPECT_EQ(plugins[1]->editor->pixels(), before[1]);
  plugins[1]->expectDragReported(kLibraries[1], 0);
}

}  // namespace
