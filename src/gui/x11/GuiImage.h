// A bitmap compiled into the library (the X11 build's counterpart of a
// Windows BITMAP resource): its resource number, size and pixels. The table
// guiEmbeddedImages is generated at build time by embed-bitmaps.py and linked
// into the library that carries the pictures.
#pragma once

#include <cstdint>

struct GuiImage {
  int id;
  int width;
  int height;
  // width x height pixels as 0x00RRGGBB, top row first.
  const uint32_t* pixels;
};

extern const GuiImage guiEmbeddedImages[];
extern const int guiEmbeddedImageCount;
