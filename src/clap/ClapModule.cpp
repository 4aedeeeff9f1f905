// The Windows library's module handle: the editor registers its window
// class with it and finds Brakkum2's bitmap resources through it
// (GuiPlatform.h). The VST 2.4 libraries keep theirs in PluginEntry.cpp.
#ifdef _WIN32
#include <windows.h>

void* moduleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  moduleInstance = instance;
  return TRUE;
}
#endif
