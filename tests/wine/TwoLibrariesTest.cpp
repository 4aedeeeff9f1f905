// Both Trommex DLLs in one process, each with its editor open. Each library
// registers its own "GVGui" class, so unloading one leaves the other's
// window running its own window procedure.
#include <gtest/gtest.h>

#include <memory>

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
