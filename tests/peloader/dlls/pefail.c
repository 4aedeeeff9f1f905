/* Test library for the PE loader: refuses to attach. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringA("attach");
    return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) OutputDebugStringA("detach");
  return TRUE;
}

__declspec(dllexport) int unused(void) { return 1; }
