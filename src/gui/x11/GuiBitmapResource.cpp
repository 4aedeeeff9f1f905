#include "GuiBitmapResource.h"

#include "GuiImage.h"

GuiBitmap GuiBitmapResource::load(int id) {
  for (int i = 0; i < guiEmbeddedImageCount; ++i)
    if (guiEmbeddedImages[i].id == id) return &guiEmbeddedImages[i];
  return nullptr;
}

void GuiBitmapResource::release(GuiBitmap /*bitmap*/) {
  // The pictures are constant data of the library: nothing to free.
}
