// The editors' lives on X11 with the finished libraries: opened and closed
// many times, two instances open at once, the host destroying the parent
// first, the plug-in closed with its editor still open. Each editor's display
// connection comes and goes with its window, and nothing one editor does
// disturbs another or the host. (Libraries unloaded: LibraryUnloadX11Test.)
#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorCases.h"
#include "X11EditorSession.h"

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

using namespace editor_cases;

struct Library {
  const char* name;
  const char* path;
  int x, y;  // a knob or value box to drag
};
const Library kLibraries[] = {{"Trommex", TROMMEX_PATH, 85, 35},
                              {"TrommexFixed", TROMMEX_FIXED_PATH, 85, 35},
                              {"Brakkum2", BRAKKUM2_PATH, 103, 41}};

// File descriptors the process holds: each display connection is one.
int openDescriptors() {
  int count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds)) ++count;
    ::closedir(fds);
  }
  return count;
}

// One drag up by 10 pixels: the host must hear of exactly that parameter.
void expectDragReported(X11EditorSession& session, const Library& library, int index) {
  session.plugin().setParameter(index, 0.5f);
  session.plugin().clearRequests();
  session.drag(library.x, library.y, library.y - 10);
  const std::vector<HostRequest> automations = session.automations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, index);
  EXPECT_NEAR(automations[0].opt, 0.55f, 1e-6f);
  EXPECT_EQ(session.plugin().getParameter(index), automations[0].opt);
}

class EditorLifeX11Test : public ::testing::TestWithParam<Library> {};

TEST_P(EditorLifeX11Test, FiftyOpensAndClosesLeaveNoConnectionBehind) {
  const Library& library = GetParam();
  X11EditorSession session(library.path);
  ASSERT_TRUE(session.ready());
  const X11EditorHost::Pixels first = session.pixels();
  session.closeEditor();
  const int closedDescriptors = openDescriptors();
  ASSERT_TRUE(session.openEditor());
  EXPECT_EQ(openDescriptors(), closedDescriptors + 1);  // the editor's own connection
  for (int i = 0; i < 50; ++i) {
    session.closeEditor();
    ASSERT_TRUE(session.openEditor()) << "open " << i;
    session.move(library.x, library.y);
    session.move(library.x + 2, library.y + 2);
  }
  EXPECT_EQ(session.pixels(), first);
  expectDragReported(session, library, 0);
  session.closeEditor();
  EXPECT_EQ(openDescriptors(), closedDescriptors);
}

TEST_P(EditorLifeX11Test, ThePlugInClosedWithItsEditorOpenTakesTheConnectionWithIt) {
  const Library& library = GetParam();
  const int before = openDescriptors();
  {
    PluginHost host;
    ASSERT_EQ(host.load(library.path), LoadStatus::loaded);
    X11EditorHost editor(host.effect());
    ASSERT_TRUE(editor.openEditor());
    EXPECT_EQ(openDescriptors(), before + 2);  // the host's connection and the editor's
    host.close();                              // effClose with the editor open
    editor.forgetEffect();
    EXPECT_EQ(openDescriptors(), before + 1);
    EXPECT_EQ(editor.editorWindow(), 0u);
  }
  EXPECT_EQ(openDescriptors(), before);
}

// The host's own error handler, counting what reaches it.
int hostErrors = 0;
int countingHandler(Display* /*display*/, XErrorEvent* /*event*/) {
  ++hostErrors;
  return 0;
}

TEST_P(EditorLifeX11Test, TheHostMayDestroyTheParentBeforeClosingTheEditor) {
  const Library& library = GetParam();
  const XErrorHandler previous = XSetErrorHandler(countingHandler);
  hostErrors = 0;
  X11EditorSession session(library.path);
  ASSERT_TRUE(session.ready());
  // Destroyed, then closed straight away: destroying the window again is a
  // BadWindow on the editor's connection, which stays there.
  session.editor().destroyParent();
  session.closeEditor();
  // Destroyed, then idled, changed and sent input before the close.
  ASSERT_TRUE(session.openEditor());
  session.editor().destroyParent();
  session.plugin().setParameter(0, 0.25f);
  session.idle();
  session.move(library.x, library.y);
  session.closeEditor();
  EXPECT_EQ(hostErrors, 0);
  // The editor opens and works again in a new parent.
  ASSERT_TRUE(session.openEditor());
  expectDragReported(session, library, 0);
  EXPECT_EQ(XSetErrorHandler(previous), countingHandler);
}

INSTANTIATE_TEST_SUITE_P(Libraries, EditorLifeX11Test, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library>& info) { return std::string(info.param.name); });

TEST(EditorLifeX11, TwoInstancesOpenAtOnceEachDrawAndAnswer) {
  auto first = std::make_unique<X11EditorSession>(BRAKKUM2_PATH);
  X11EditorSession second(BRAKKUM2_PATH);
  ASSERT_TRUE(first->ready() && second.ready());
  ASSERT_NE(first->editor().editorWindow(), second.editor().editorWindow());
  // Each instance's knob follows its own parameter.
  first->plugin().setParameter(0, 0.0f);
  second.plugin().setParameter(0, 1.0f);
  first->idle();
  second.idle();
  EXPECT_NE(first->pixels(), second.pixels());
  expectDragReported(*first, kLibraries[2], 0);
  expectDragReported(second, kLibraries[2], 0);

  // The first plug-in goes (its editor with it); the second keeps going.
  const X11EditorHost::Pixels secondBefore = second.pixels();
  first.reset();
  second.repaint();
  EXPECT_EQ(second.pixels(), secondBefore);
  expectDragReported(second, kLibraries[2], 0);
  second.closeEditor();
  ASSERT_TRUE(second.openEditor());
  expectDragReported(second, kLibraries[2], 0);
}

}  // namespace
