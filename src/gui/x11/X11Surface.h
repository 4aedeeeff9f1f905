// What the X11 drawing primitives draw on: the editor's window on its own
// display connection, a graphics context, and the window's visual, from
// whose channel masks every colour's pixel value is computed. Used only on
// the thread that opened the editor.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "GuiPlatform.h"

class X11Surface {
 public:
  X11Surface(Display* display, Window window, Visual* visual, int depth);
  ~X11Surface();
  X11Surface(const X11Surface&) = delete;
  X11Surface& operator=(const X11Surface&) = delete;

  Display* display() const { return connection; }
  Window window() const { return target; }
  GC gc() const { return context; }

  // The pixel value of a colour in the window's visual; opaque where the
  // visual has an alpha channel.
  unsigned long pixel(GuiColour colour) const;
  // Sets the context's foreground (and plain copying) for a fill.
  void useColour(GuiColour colour);
  // Copies width x height pixels of an image from (sourceX, sourceY) to
  // (x, y), combined with what the window shows by an X11 raster function
  // (GXcopy, GXand, GXor).
  void putImage(const GuiImage& image, int sourceX, int sourceY, int x, int y, int width, int height, int function);

  // Drawing is clipped to the region (a repaint of exposed areas) or not.
  void clipTo(Region region);
  void unclip();

  // Whether anything was drawn since the last call; clears the mark.
  bool takeDrawn();
  void markDrawn() { drawn = true; }

 private:
  Display* connection;
  Window target;
  Visual* visual;
  int depth;
  GC context;
  // The visual's channels: where each 8-bit component goes.
  int redShift, greenShift, blueShift;
  int redBits, greenBits, blueBits;
  // Set in every pixel: the visual's alpha bits (0 without alpha).
  unsigned long opaqueBits;
  // Images in the embedded 0x00RRGGBB form go to the server as they are
  // (24-bit visuals stored in 32 bits, no alpha).
  bool directImages;
  unsigned long foreground = 0;
  int function;
  bool drawn = false;
};
