// Our plug-in DLLs in one process, each with its editor open. Each library
// registers its own "GVGui" class, so unloading one leaves the other's
// window running its own window procedure.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorSession.h"

namespace {

TEST(TwoLibrariesTest, TheSecondEditorWorksAfterTheFirstLibraryIsUnloaded) {
  auto first = std::make_unique<EditorSession>("Trommex.dll");
  ASSERT_TRUE(first->ready());
  EditorSession second("TrommexFixed.dll");
  ASSERT_TRUE(second.ready());
  const WindowPixels secondBefore = second.pixels();

  // Each window belongs to its own library's class.
  WNDCLASSA firstClass, secondClass;
  ASSERT_TRUE(::GetClassInfoA(first->module(), "GVGui", &firstClass));
  ASSERT_TRUE(::GetClassInfoA(second.module(), "GVGui", &secondClass));
  EXPECT_NE(firstClass.lpfnWndProc, secondClass.lpfnWndProc);
  EXPECT_EQ(::GetClassLongPtrA(second.window(), GCLP_WNDPROC), reinterpret_cast<LONG_PTR>(secondClass.lpfnWndProc));

  first.reset();  // editor closed, effect closed, library freed
  ASSERT_EQ(::GetModuleHandleA("Trommex.dll"), nullptr);

  second.repaint();
  EXPECT_EQ(second.pixels().rgb(), secondBefore.rgb());
  second.plugin().setParameter(0, 0.5f);
  second.plugin().clearRequests();
  second.drag(65 + 20, 25 + 10, 25 + 9);
  const std::vector<HostRequest> automations = second.automations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].opt, 0.5f + 0.005f);

  second.closeEditor();
  second.openEditor();
  ASSERT_NE(second.window(), nullptr);
  EXPECT_EQ(second.pixels().at(2, 2), RGB(100, 150, 150));
}

}  // namespace

// Brakkum2 looks its class up before registering it: with both Trommex
// libraries loaded first, it must still find and use its own.
TEST(TwoLibrariesTest, EachOfThreeLibrariesRunsItsOwnWindowProcedure) {
  auto trommex = std::make_unique<EditorSession>("Trommex.dll");
  EditorSession fixed("TrommexFixed.dll");
  EditorSession brakkum2("Brakkum2.dll");
  ASSERT_TRUE(trommex->ready() && fixed.ready() && brakkum2.ready());

  std::vector<LONG_PTR> procedures;
  for (EditorSession* session : {trommex.get(), &fixed, &brakkum2}) {
    WNDCLASSA found;
    ASSERT_TRUE(::GetClassInfoA(session->module(), "GVGui", &found));
    const LONG_PTR procedure = ::GetClassLongPtrA(session->window(), GCLP_WNDPROC);
    EXPECT_EQ(procedure, reinterpret_cast<LONG_PTR>(found.lpfnWndProc));
    // The procedure's code lies in the window's own library.
    HMODULE owner = nullptr;
    ASSERT_TRUE(
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCSTR>(procedure), &owner));
    EXPECT_EQ(owner, session->module());
    procedures.push_back(procedure);
  }
  EXPECT_NE(procedures[0], procedures[1]);
  EXPECT_NE(procedures[1], procedures[2]);
  EXPECT_NE(procedures[0], procedures[2]);

  // Brakkum2's editor keeps painting and working once a Trommex library is gone.
  const WindowPixels before = brakkum2.pixels();
  trommex.reset();
  ASSERT_EQ(::GetModuleHandleA("Trommex.dll"), nullptr);
  brakkum2.repaint();
  EXPECT_EQ(brakkum2.pixels().rgb(), before.rgb());
  brakkum2.plugin().setParameter(0, 0.5f);
  brakkum2.plugin().clearRequests();
  brakkum2.drag(92 + 11, 29 + 12, 29 + 2);  // voice 1 pitch, 10 pixels up
  const std::vector<HostRequest> automations = brakkum2.automations();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 0);
  EXPECT_EQ(automations[0].opt, brakkum2.plugin().getParameter(0));
}
