#include "GuiBitmapResource.h"

GuiBitmap GuiBitmapResource::load(int id) {
  return ::LoadBitmapA(static_cast<HINSTANCE>(moduleInstance), MAKEINTRESOURCEA(id));
}

void GuiBitmapResource::release(GuiBitmap bitmap) {
  // DeleteObject of a bitmap that never loaded (null) fails harmlessly.
  ::DeleteObject(bitmap);
}
