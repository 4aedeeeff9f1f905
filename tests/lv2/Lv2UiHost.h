// The host's side of an LV2 X11 UI, for the tests: the UI's library loaded
// and asked for its lv2ui_descriptor, a parent window of the host's on the
// display ($DISPLAY) at a place of its own, the UI instantiated inside it
// with the features a test chooses, port events, the host's idle calls
// through the UI's idle interface, real pointer input sent through XTest,
// and the pixels of the UI's window read back with XGetImage. Every value
// the UI writes to a port is recorded.
//
// Like X11EditorHost, every input call waits until the X server has
// delivered its events to the UI's own connection, then calls idle once.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UridMap.h"
#include "X11EditorHost.h"
#include "X11WindowProbe.h"

struct _XDisplay;

class Lv2UiHost {
 public:
  // One call of the host's write function.
  struct Write {
    uint32_t port;
    uint32_t size;
    uint32_t protocol;
    float value;  // NaN when size was not that of a float
  };

  // What instantiate offers the UI.
  struct Features {
    bool parent = true;
    bool idle = true;
    bool uridMap = true;
    bool resize = true;
    // Handed over as the parent instead of the host's window when not 0.
    unsigned long parentWindow = 0;
    // instantiate is handed a copy of the descriptor, as some hosts do,
    // followed by another plug-in's URI where a larger record of the UI's
    // own would continue.
    bool copiedDescriptor = false;
  };

  // Loads the library and connects to the display; place picks one of a
  // few spots on the screen, right of where X11EditorHost puts editors.
  Lv2UiHost(const std::string& library, int place = 0);
  // Cleans the UI up if it is still there, destroys the parent, unloads.
  ~Lv2UiHost();
  Lv2UiHost(const Lv2UiHost&) = delete;
  Lv2UiHost& operator=(const Lv2UiHost&) = delete;

  bool ready() const { return parent && descriptorFunction; }
  std::string error() const { return loadError; }
  // lv2ui_descriptor(index).
  const LV2UI_Descriptor* descriptor(uint32_t index = 0) const;

  // instantiate for the plug-in; false when the UI answered null.
  bool instantiate(const char* pluginUri, const Features& features);
  bool instantiate(const char* pluginUri) { return instantiate(pluginUri, Features{}); }
  // cleanup, then a round trip so the server has done what it asked.
  void cleanup();
  bool instantiated() const { return handle != nullptr; }
  // The widget instantiate returned.
  unsigned long widget() const { return widgetWindow; }
  // The size the UI asked for through the resize feature (0 x 0: none).
  int askedWidth() const { return resizeWidth; }
  int askedHeight() const { return resizeHeight; }

  // Where a window lies in its parent, its size and whether it is shown.
  struct Geometry {
    bool exists = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
  };
  Geometry geometry(unsigned long window) const;

  unsigned long parentWindow() const { return parent; }
  // The parent's children, bottom to top.
  std::vector<unsigned long> children() const;
  // Destroys the parent (and so the UI's window inside it), as a host
  // closing its window before cleanup does.
  void destroyParent();

  // port_event with one float (protocol 0).
  void portEvent(uint32_t port, float value);
  void portEvent(uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
  // Waits until the server has delivered what it owes the UI, then calls
  // the UI's idle; answers what it answered.
  int idle();
  // The UI's idle interface (null when it offers none).
  const LV2UI_Idle_Interface* idleInterface() const;

  // Real input at positions in the UI window's coordinates, each followed
  // by idle().
  void move(int x, int y);
  void press(int x, int y);
  void release(int x, int y);
  void wheel(int x, int y, int notches);

  // What the UI's window shows (empty when it has none).
  X11EditorHost::Pixels pixels() const;

  // The writes since the last call.
  std::vector<Write> takeWrites();

 private:
  static void writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                            const void* buffer);
  static int resizeFunction(LV2UI_Feature_Handle handle, int width, int height);

  void* library = nullptr;
  LV2UI_DescriptorFunction descriptorFunction = nullptr;
  std::string bundlePath;
  std::string loadError;
  X11WindowProbe probe;
  unsigned long parent = 0;
  const LV2UI_Descriptor* ui = nullptr;
  LV2UI_Handle handle = nullptr;
  unsigned long widgetWindow = 0;
  UridMap urids;
  LV2UI_Resize resize{};
  int resizeWidth = 0;
  int resizeHeight = 0;
  std::vector<Write> writes;
  // The copy instantiate was handed (Features::copiedDescriptor), kept
  // while the UI lives.
  struct DescriptorCopy {
    LV2UI_Descriptor descriptor;
    const char* after;
  };
  std::unique_ptr<DescriptorCopy> copy;
};
