// The Win32 side of the toolkit's platform seam: the types the shared
// controls draw with (a GDI device context, COLORREF colours, bitmap
// handles) and the handle of the editor's window.
#pragma once

#include <windows.h>

using GuiDrawContext = HDC;
using GuiColour = COLORREF;
using GuiBitmap = HBITMAP;
using GuiNativeWindow = HWND;
