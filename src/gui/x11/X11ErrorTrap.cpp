#include "X11ErrorTrap.h"

#include <X11/Xlib.h>
// Only for the hook's declaration (it also defines min and max macros, so it
// comes last and alone).
#include <X11/Xlibint.h>

namespace {

// Called by Xlib for an error on a hooked connection, before any error
// handler: False means the error is handled and goes no further.
Bool dropError(Display* /*display*/, XErrorEvent* /*event*/, xError* /*wire*/) {
  return False;
}

}  // namespace

void X11ErrorTrap::attach(_XDisplay* display) {
  // Core and extension error codes alike (0 is not an error code).
  for (int code = 1; code < 256; ++code) XESetWireToError(display, code, dropError);
}
