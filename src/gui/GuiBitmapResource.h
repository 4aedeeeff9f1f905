// The bitmaps a library carries: on Windows its BITMAP resources, on Linux
// the pictures compiled into it (see x11/embed-bitmaps.py). The editor that
// loads one owns it and releases it; controls only borrow it.
#pragma once

#include "GuiPlatform.h"

class GuiBitmapResource {
 public:
  // The bitmap with this resource number, or null when the library has none.
  static GuiBitmap load(int id);
  // Frees a loaded bitmap; null is harmless.
  static void release(GuiBitmap bitmap);
};
