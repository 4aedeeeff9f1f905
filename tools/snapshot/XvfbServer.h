// A private Xvfb server for a tool that needs a display and has none: started
// on a free display number (Xvfb picks it), named in DISPLAY for the rest of
// the process, and ended with the object.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts Xvfb (24-bit TrueColor, a screen of width x height) and sets
  // DISPLAY; false with a reason in error() when it could not.
  bool start(int width = 1280, int height = 1024);
  const std::string& error() const { return lastError; }

 private:
  pid_t server = -1;
  std::string lastError;
};
