// The library's exported entry point and its one library-wide value.
#pragma once

#include "VstInterface.h"

// Module instance handle of the loaded library (HINSTANCE on Windows); the
// GUI toolkit registers its window class with it.
extern void* moduleInstance;

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);
