// Keeps X protocol errors on the editor's own display connection from ending
// the host. Xlib's process-wide error handler is left alone: the trap hooks
// the connection itself (Xlib's per-display error conversion hook), so it
// sees errors of our connections only, every other connection's errors reach
// whatever handler the host or another library installed, and there is no
// handler chain that several libraries could install and remove out of order.
#pragma once

struct _XDisplay;

class X11ErrorTrap {
 public:
  // From now on every error arriving on this connection is dropped (a
  // BadWindow after the host destroyed our parent, say); requests waiting
  // for a reply answer failure instead. Lasts as long as the connection.
  static void attach(_XDisplay* display);
};
