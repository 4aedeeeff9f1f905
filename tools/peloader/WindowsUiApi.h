// USER32 and GDI32 as a Windows machine without a display answers them:
// window classes register, are found and unregister; cursors, bitmap
// resources of the module (with their real sizes) and GDI objects (stock
// objects, brushes, pens, memory device contexts) are created, selected,
// queried and deleted; creating a window fails, so nothing is ever drawn.
// Every function is stdcall.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ApiTable.h"
#include "X86Machine.h"

class PeLoader;

class WindowsUiApi {
 public:
  WindowsUiApi(ApiTable& table, X86Machine& machine, PeLoader& loader);

  // Live GDI objects the emulated code created and has not deleted
  // (bitmaps, brushes, pens, device contexts; stock objects not counted).
  size_t liveObjects() const;
  // Registered window classes.
  size_t registeredClasses() const { return classes.size(); }

  static constexpr uint32_t kScreenBitsPerPixel = 32;

 private:
  struct WindowClass {
    std::string name;
    uint16_t atom = 0;
    uint32_t instance = 0;
    bool global = false;
    uint32_t fields[10] = {};  // WNDCLASSA as registered
    uint32_t iconSmall = 0;
  };

  struct GdiObject {
    enum Kind { Bitmap, Brush, Pen, DeviceContext, Stock } kind;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t bits = 0;  // pixel memory of a DIB section, 0 for a device-dependent bitmap
    uint32_t style = 0;
    uint32_t color = 0;
    uint32_t penWidth = 0;
    uint32_t selected[4] = {};  // device context: bitmap, brush, pen, font selected into it
  };

  void installClasses();
  void installResources();
  void installGdi();
  void installWindows();
  WindowClass* findClass(uint32_t nameOrAtom, uint32_t instance);
  std::string resourceLabel(uint32_t nameOrId) const;
  uint32_t loadBitmap(uint32_t instance, uint32_t nameOrId, bool dibSection, int32_t width, int32_t height);
  uint32_t newObject(const GdiObject& object);
  void fillClass(uint32_t out, const WindowClass& wc, uint32_t name, bool extended);

  ApiTable& table;
  X86Machine& machine;
  PeLoader& loader;
  std::map<uint16_t, WindowClass> classes;  // by atom
  uint16_t nextAtom = 0xc000;
  std::map<uint32_t, GdiObject> objects;
  uint32_t nextObject = 0x00050010;
};
