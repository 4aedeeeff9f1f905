// The entry points of a VST3 module: GetPluginFactory everywhere, the
// module's load and unload calls of each platform (the factory is a static
// object; the end of the module frees the plug-in's description once no
// instance is left: a host that ends the module while its process exits,
// with instances still running on its audio thread, keeps it).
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
VST3_EXPORT bool InitDll() {
  return true;
}
VST3_EXPORT bool ExitDll() {
  if (Vst3Plugin::instanceCount() == 0) releaseVst3PluginData();
  return true;
}
#else
VST3_EXPORT bool ModuleEntry(void* /*sharedLibraryHandle*/) {
  return true;
}
VST3_EXPORT bool ModuleExit() {
  if (Vst3Plugin::instanceCount() == 0) releaseVst3PluginData();
  return true;
}
#endif
