#include "X11Surface.h"

#include <bit>
#include <cstdlib>

#include "GuiImage.h"

namespace {

int shiftOf(unsigned long mask) {
  return mask ? std::countr_zero(mask) : 0;
}

int bitsOf(unsigned long mask) {
  return std::popcount(mask);
}

// An 8-bit component scaled to a channel of the given width.
unsigned long scaled(unsigned component, int bits) {
  if (bits >= 8) return static_cast<unsigned long>(component) << (bits - 8);
  return (component * ((1u << bits) - 1) + 127) / 255;
}

// Bits per pixel the server uses for images of this depth.
int bitsPerPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

}  // namespace

X11Surface::X11Surface(Display* display, Window window, Visual* visual, int depth)
    : connection(display), target(window), visual(visual), depth(depth) {
  XGCValues values = {};
  values.graphics_exposures = False;
  values.function = GXcopy;
  context = XCreateGC(display, window, GCGraphicsExposures | GCFunction, &values);
  function = GXcopy;
  redShift = shiftOf(visual->red_mask);
  greenShift = shiftOf(visual->green_mask);
  blueShift = shiftOf(visual->blue_mask);
  redBits = bitsOf(visual->red_mask);
  greenBits = bitsOf(visual->green_mask);
  blueBits = bitsOf(visual->blue_mask);
  // The bits of the depth no colour channel holds: the alpha channel of a
  // 32-bit ARGB visual (a compositor's window blends by it), nothing on a
  // 24-bit or 16-bit one. The editor is opaque: every pixel has them set.
  const unsigned long depthBits = depth >= static_cast<int>(sizeof(unsigned long) * 8) ? ~0ul : (1ul << depth) - 1;
  opaqueBits = depthBits & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
  directImages = visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF &&
                 opaqueBits == 0 && bitsPerPixel(display, depth) == 32;
}

X11Surface::~X11Surface() {
  XFreeGC(connection, context);
}

unsigned long X11Surface::pixel(GuiColour colour) const {
  const unsigned red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  return scaled(red, redBits) << redShift | scaled(green, greenBits) << greenShift |
         scaled(blue, blueBits) << blueShift | opaqueBits;
}

void X11Surface::useColour(GuiColour colour) {
  const unsigned long value = pixel(colour);
  if (value != foreground) {
    XSetForeground(connection, context, value);
    foreground = value;
  }
  if (function != GXcopy) {
    XSetFunction(connection, context, GXcopy);
    function = GXcopy;
  }
  drawn = true;
}

void X11Surface::putImage(const GuiImage& image, int sourceX, int sourceY, int x, int y, int width, int height,
                          int rasterFunction) {
  // Only what the image holds is copied.
  if (sourceX < 0 || sourceY < 0) return;
  if (width > image.width - sourceX) width = image.width - sourceX;
  if (height > image.height - sourceY) height = image.height - sourceY;
  if (width <= 0 || height <= 0) return;
  if (rasterFunction != function) {
    XSetFunction(connection, context, rasterFunction);
    function = rasterFunction;
  }
  drawn = true;
  if (directImages) {
    // The embedded pixels are already this visual's pixel values: hand them
    // over in this machine's byte order and let Xlib swap if the server's
    // differs.
    XImage view = {};
    view.width = image.width;
    view.height = image.height;
    view.format = ZPixmap;
    view.data = reinterpret_cast<char*>(const_cast<uint32_t*>(image.pixels));
    view.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    view.bitmap_unit = 32;
    view.bitmap_bit_order = view.byte_order;
    view.bitmap_pad = 32;
    view.depth = depth;
    view.bytes_per_line = image.width * 4;
    view.bits_per_pixel = 32;
    view.red_mask = visual->red_mask;
    view.green_mask = visual->green_mask;
    view.blue_mask = visual->blue_mask;
    XInitImage(&view);
    XPutImage(connection, target, context, &view, sourceX, sourceY, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    return;
  }
  // Any other visual: the pixels are converted one by one.
  XImage* converted = XCreateImage(connection, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!converted) return;
  converted->data = static_cast<char*>(malloc(static_cast<size_t>(converted->bytes_per_line) * height));
  if (!converted->data) {
    XDestroyImage(converted);
    return;
  }
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const uint32_t rgb = image.pixels[static_cast<long>(sourceY + row) * image.width + sourceX + column];
      XPutPixel(converted, column, row, pixel((rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16));
    }
  XPutImage(connection, target, context, converted, 0, 0, x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XDestroyImage(converted);
}

void X11Surface::clipTo(Region region) {
  XSetRegion(connection, context, region);
}

void X11Surface::unclip() {
  XSetClipMask(connection, context, None);
}

bool X11Surface::takeDrawn() {
  const bool was = drawn;
  drawn = false;
  return was;
}
