// The X11 side of the toolkit's platform seam: the types the shared controls
// draw with (a surface on the editor's own display connection, colours laid
// out as COLORREF values, bitmaps compiled into the library) and the X11
// Window id of the editor's window. Xlib's own headers stay out of the
// shared code.
#pragma once

#include <cstdint>

class X11Surface;
struct GuiImage;

using GuiDrawContext = X11Surface*;
using GuiColour = uint32_t;  // 0x00BBGGRR, as a Windows COLORREF
using GuiBitmap = const GuiImage*;
using GuiNativeWindow = unsigned long;  // an X11 Window id; 0 = none
