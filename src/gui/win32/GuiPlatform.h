// The Win32 side of the toolkit's platform seam: the types the shared
// controls draw with (a GDI device context, COLORREF colours, bitmap
// handles) and the handle of the editor's window.
#pragma once

#include <windows.h>

using GuiDrawContext = HDC;
using GuiColour = COLORREF;
using GuiBitmap = HBITMAP;
using GuiNativeWindow = HWND;

// The module (HINSTANCE) of the library the toolkit is linked into: the
// window class is registered with it and the bitmaps are loaded from it.
// Defined and set by the library's entry point (its DllMain).
extern void* moduleInstance;
