#include "PluginEntry.h"

#include "AudioEffect.h"

#ifdef _WIN32
#include <windows.h>
#define VST_EXPORT
#else
#define VST_EXPORT __attribute__((visibility("default")))
#endif

void* moduleInstance = nullptr;

extern "C" VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  AudioEffect* effect = createEffectInstance(audioMaster);
  if (!effect) return nullptr;
  return effect->getAeffect();
}

#ifdef _WIN32
// The .def file exports this entry a second time under the name "main".
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  moduleInstance = instance;
  return TRUE;
}
#else
// Older Linux hosts look for "main"; the assembler name gives the same entry
// a second symbol without declaring a C++ main().
extern "C" VST_EXPORT AEffect* vstMainAlias(audioMasterCallback audioMaster) __asm__("main");
extern "C" AEffect* vstMainAlias(audioMasterCallback audioMaster) {
  return VSTPluginMain(audioMaster);
}
#endif
