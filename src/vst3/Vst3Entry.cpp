// The entry points of a VST3 module: GetPluginFactory everywhere, the
// module's load and unload calls of each platform (the factory and the
// plug-in's description are static objects: nothing to make or free).
#include "Vst3Factory.h"
#include "Vst3Plugin.h"

#if defined(_WIN32)
#define VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Without arguments a __stdcall function is called and returns as a __cdecl
// one; declared plain, 32-bit Windows exports it by its bare name too.
VST3_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  static Vst3Factory factory;
  return &factory;
}

#if defined(_WIN32)
#include <windows.h>

// The module the editor's window class and bitmaps belong to.
void* moduleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  moduleInstance = instance;
  return TRUE;
}

VST3_EXPORT bool InitDll() {
  return true;
}
VST3_EXPORT bool ExitDll() {
  return true;
}
#else
VST3_EXPORT bool ModuleEntry(void* /*sharedLibraryHandle*/) {
  return true;
}
VST3_EXPORT bool ModuleExit() {
  return true;
}
#endif
