// Parameter changes from another thread while an editor is open on X11, as
// a host automating from its audio thread makes them: they only mark
// controls dirty, the next idle on the editor's own thread draws them, and
// no Xlib call is ever made from the other thread (XlibCallWatch). Built
// under ThreadSanitizer by the Makefile's tsan build, where every value that
// crosses the threads is checked too.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PluginHost.h"
#include "X11EditorHost.h"
#include "XlibCallWatch.h"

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

class ThreadX11Test : public ::testing::TestWithParam<Library> {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.load(GetParam().path), LoadStatus::loaded);
    effect = host.effect();
    editor = std::make_unique<X11EditorHost>(effect);
    ASSERT_TRUE(editor->openEditor());
  }
  void TearDown() override {
    if (editor) editor->closeEditor();
    editor.reset();
  }
  // The whole window exposed and repainted from the controls' values.
  X11EditorHost::Pixels repainted() {
    XClearArea(editor->connection(), editor->editorWindow(), 0, 0, 0, 0, True);
    editor->idle();
    return editor->pixels();
  }

  PluginHost host;
  AEffect* effect = nullptr;
  std::unique_ptr<X11EditorHost> editor;
};

TEST_P(ThreadX11Test, TheWatchSeesCallsFromAnotherThread) {
  // The watch is what the other tests rely on: it sees the plug-in's calls
  // and a call made from a second thread.
  XlibCallWatch::watchFrom(std::this_thread::get_id());
  XClearArea(editor->connection(), editor->editorWindow(), 0, 0, 0, 0, True);
  editor->idle();
  EXPECT_GT(XlibCallWatch::calls(), 80);  // every control drawn: the plug-in's calls are seen
  EXPECT_EQ(XlibCallWatch::callsFromOtherThreads(), 0);
  std::thread([&] { XFlush(editor->connection()); }).join();
  EXPECT_EQ(XlibCallWatch::callsFromOtherThreads(), 1);
}

TEST_P(ThreadX11Test, AChangeFromAnotherThreadIsDrawnAtTheNextIdleAndNeverFromThatThread) {
  effect->setParameter(effect, 0, 0.0f);
  editor->idle();
  const X11EditorHost::Pixels before = editor->pixels();
  XlibCallWatch::watchFrom(std::this_thread::get_id());
  std::thread([&] { effect->setParameter(effect, 0, 1.0f); }).join();
  EXPECT_EQ(XlibCallWatch::callsFromOtherThreads(), 0);
  EXPECT_EQ(editor->pixels(), before);
  editor->idle();
  const X11EditorHost::Pixels after = editor->pixels();
  EXPECT_NE(after, before);
  EXPECT_EQ(repainted(), after);
  EXPECT_EQ(XlibCallWatch::callsFromOtherThreads(), 0);
}

TEST_P(ThreadX11Test, ChangesFromAnotherThreadWhileTheEditorIsUsedAreAllShown) {
  const Library& library = GetParam();
  XlibCallWatch::watchFrom(std::this_thread::get_id());
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    std::mt19937 dice(7);
    std::uniform_int_distribution<int> index(0, effect->numParams - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int step = 0; !stop.load(); ++step) {
      effect->setParameter(effect, index(dice), value(dice));
      // Brakkum2 switches programs from this thread too.
      if (step % 97 == 0 && effect->numPrograms > 1)
        effect->dispatcher(effect, effSetProgram, 0, step % effect->numPrograms, nullptr, 0.0f);
      if (step % 50 == 0) std::this_thread::yield();
    }
  });
  // Meanwhile the user drags a control and the host idles.
  for (int round = 0; round < 40; ++round) {
    editor->drag(library.x, library.y, library.y - 5 + round % 11);
    for (int i = 0; i < 5; ++i) editor->idle();
  }
  stop.store(true);
  automation.join();
  EXPECT_EQ(XlibCallWatch::callsFromOtherThreads(), 0);
  // The last idle draws whatever changed last; nothing was lost on the way.
  editor->idle();
  const X11EditorHost::Pixels drawn = editor->pixels();
  EXPECT_EQ(repainted(), drawn);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ThreadX11Test, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library>& info) { return std::string(info.param.name); });

}  // namespace
