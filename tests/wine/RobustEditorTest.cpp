// Long sessions with the Windows DLLs: each editor opened and closed two
// hundred times, painted and used in between, leaves the process with no more
// GDI objects and windows than it had; and the chunk a fixed editing session
// saves is the same bytes as the Linux build's (the fixture the native tests
// hold their libraries to).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ChunkSession.h"
#include "EditorSession.h"
#include "PluginPath.h"

namespace {

static_assert(sizeof(void*) == 8, "the handle table is read at its 64-bit place");

// Live GDI objects of the process. Wine answers GetGuiResources with 0, so
// there the entries of the process's GDI handle table (which the PEB points
// to, 24 bytes each with the object type at byte 14) are counted instead.
size_t gdiObjects() {
  if (const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS)) return count;
  // The thread block's word at 0x60 points to the PEB on x64.
  const unsigned char* peb = nullptr;
  asm("movq %%gs:0x60, %0" : "=r"(peb));
  const auto* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
  if (!table) return 0;
  size_t live = 0;
  for (size_t i = 0; i < 0x10000; ++i) live += table[24 * i + 14] != 0 ? 1 : 0;
  return live;
}

BOOL CALLBACK countWindow(HWND window, LPARAM counter) {
  ++*reinterpret_cast<size_t*>(counter);
  ::EnumChildWindows(window, countWindow, counter);
  return TRUE;
}

// USER objects of the process: GetGuiResources where it answers, otherwise
// the windows of this thread and all their descendants.
size_t userObjects() {
  if (const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS)) return count;
  size_t windows = 0;
  ::EnumThreadWindows(::GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

struct EditorDll {
  const char* dll;
  const char* name;
  int x;  // a knob or value box to drag
  int y;
};

const EditorDll kDlls[] = {{"Trommex.dll", "Trommex", 85, 35},
                           {"TrommexFixed.dll", "TrommexFixed", 85, 35},
                           {"Brakkum2.dll", "Brakkum2", 103, 41}};

void PrintTo(const EditorDll& dll, std::ostream* out) {
  *out << dll.dll;
}

class RobustEditorTest : public testing::TestWithParam<EditorDll> {};

TEST_P(RobustEditorTest, TwoHundredOpensAndClosesLeaveNoGdiOrUserObjectsBehind) {
  const EditorDll& dll = GetParam();
  EditorSession session(dll.dll);
  ASSERT_TRUE(session.ready());

  // The counts see what they are meant to: a brush, the editor's window.
  const size_t gdiBase = gdiObjects();
  HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(gdiObjects(), gdiBase + 1);
  ::DeleteObject(brush);
  const size_t userOpen = userObjects();
  session.closeEditor();
  EXPECT_LT(userObjects(), userOpen);
  session.openEditor();

  auto cycle = [&] {
    session.closeEditor();
    session.openEditor();
    session.repaint();
    session.drag(dll.x, dll.y, dll.y - 3);
    session.move(dll.x + 2, dll.y + 2);
  };
  // Whatever the system caches on first use is in place before counting.
  for (int i = 0; i < 5; ++i) cycle();
  const size_t gdiBefore = gdiObjects();
  const size_t userBefore = userObjects();
  for (int i = 0; i < 200; ++i) {
    cycle();
    ASSERT_NE(session.window(), nullptr) << "open " << i;
  }
  EXPECT_LE(gdiObjects(), gdiBefore);
  EXPECT_LE(userObjects(), userBefore);
}

TEST_P(RobustEditorTest, TheSessionChunkIsTheSameBytesAsTheLinuxBuilds) {
  const EditorDll& dll = GetParam();
  std::string fixture = std::string("Z:") + ROBUST_DATA_DIR + "/" + dll.name + ".chunk";
  std::replace(fixture.begin(), fixture.end(), '/', '\\');
  const std::vector<uint8_t> expected = robust::readFile(fixture);
  ASSERT_FALSE(expected.empty()) << fixture;

  PluginHost host;
  ASSERT_EQ(host.load(pluginPath(dll.dll)), LoadStatus::loaded) << host.error();
  robust::playSession(host);
  EXPECT_EQ(host.getChunk(false), expected);

  PluginHost fresh;
  ASSERT_EQ(fresh.load(pluginPath(dll.dll)), LoadStatus::loaded) << fresh.error();
  ASSERT_EQ(fresh.setChunk(expected, false), static_cast<VstIntPtr>(expected.size()));
  EXPECT_EQ(fresh.getChunk(false), expected);
  const robust::SessionLayout layout = robust::sessionLayout(*fresh.effect());
  for (int p = 0; p < fresh.effect()->numPrograms; ++p) {
    fresh.setProgram(p);
    for (int k = 0; k < fresh.effect()->numParams; ++k)
      ASSERT_EQ(fresh.getParameter(k), robust::sessionValue(layout, p, k)) << "program " << p << " k " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Dlls, RobustEditorTest, testing::ValuesIn(kDlls),
                         [](const testing::TestParamInfo<EditorDll>& info) { return std::string(info.param.name); });

}  // namespace
