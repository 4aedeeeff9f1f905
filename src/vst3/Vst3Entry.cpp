// The entry points of a VST3 module: GetPluginFactory everywhere, the
// module's load and unload calls of each platform (nothing to set up: the
// factory is a static object).
#include "Vst3Factory.h"

#if defined(_WIN32)
#define VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VST3_EXPORT vst3::IPluginFactory* VST3_API GetPluginFactory() {
  static Vst3Factory factory(vst3PluginData());
  return &factory;
}

#if defined(_WIN32)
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
