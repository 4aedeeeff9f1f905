#include "WindowsUiApi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "ImportCall.h"
#include "PeLoader.h"

namespace {

constexpr const char* kUser = "USER32.dll";
constexpr const char* kGdi = "GDI32.dll";
constexpr uint32_t kCsGlobalClass = 0x4000;
constexpr uint32_t kRtBitmap = 2;
constexpr uint32_t kRtGroupCursor = 12;
constexpr uint32_t kImageBitmap = 0;
constexpr uint32_t kLrLoadFromFile = 0x10;
constexpr uint32_t kLrCreateDibSection = 0x2000;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInvalidWindowHandle = 1400;
constexpr uint32_t kErrorClassAlreadyExists = 1410;
constexpr uint32_t kErrorClassDoesNotExist = 1411;
constexpr uint32_t kErrorResourceDataNotFound = 1812;
constexpr uint32_t kErrorResourceNameNotFound = 1814;
constexpr uint32_t kErrorNotEnoughMemory = 8;
// The largest bitmap a resource may describe, and the largest DIB section.
constexpr int64_t kMaxBitmapSide = 0x8000;
constexpr uint64_t kMaxBitmapBytes = 64u << 20;
constexpr uint32_t kErrorNoDisplay = 1400;
// This is the range of system cursor ids that LoadCursorA accepts with a null instance.
constexpr uint32_t kFirstSystemCursor = 32512;
constexpr uint32_t kLastSystemCursor = 32651;
// Stock object i has handle kStockObjectBase + 4 * i for i below kStockObjects, the same index
// GetStockObject takes.
constexpr uint32_t kStockObjectBase = 0x00010080;
constexpr uint32_t kStockObjects = 20;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isIntResource(uint32_t nameOrId) {
  // Values below 0x10000 are integer ids or atoms; anything higher is an emulated pointer to a
  // name string.
  return nameOrId < 0x10000;
}

}  // namespace

WindowsUiApi::WindowsUiApi(ApiTable& table, X86Machine& machine, PeLoader& loader)
    : table(table), machine(machine), loader(loader) {
  installClasses();
  installResources();
  installGdi();
  installWindows();
}

// Counts the objects that were created and not deleted. Stock objects are left out, and so are the
// 1 x 1 bitmaps that memory DCs start with, since those are Stock too.
size_t WindowsUiApi::liveObjects() const {
  return static_cast<size_t>(
      std::count_if(objects.begin(), objects.end(), [](const auto& o) { return o.second.kind != GdiObject::Stock; }));
}

// An integer value is matched by atom and a pointer by case-insensitive name. A class of the same
// instance is returned at once; failing that, a matching global class is returned, and null when
// neither exists.
WindowsUiApi::WindowClass* WindowsUiApi::findClass(uint32_t nameOrAtom, uint32_t instance) {
  WindowClass* global = nullptr;
  const std::string name = isIntResource(nameOrAtom) ? std::string() : lower(machine.readString(nameOrAtom));
  for (auto& [atom, wc] : classes) {
    const bool match = isIntResource(nameOrAtom) ? atom == nameOrAtom : lower(wc.name) == name;
    if (!match) continue;
    if (wc.instance == instance) return &wc;
    if (wc.global) global = &wc;
  }
  return global;
}

// The stored words follow the WNDCLASSA layout. The extended form writes cbSize 48 first, shifts
// the ten words by 4 and adds the small icon at offset 44.
void WindowsUiApi::fillClass(uint32_t out, const WindowClass& wc, uint32_t name, bool extended) {
  uint32_t fields[10];
  std::memcpy(fields, wc.fields, sizeof(fields));
  fields[9] = name;  // the class name as the caller gave it
  if (extended) {
    machine.write32(out, 48);
    machine.write(out + 4, fields, sizeof(fields));
    machine.write32(out + 44, wc.iconSmall);
  } else {
    machine.write(out, fields, sizeof(fields));
  }
}

void WindowsUiApi::installClasses() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kUser, name, CallConv::Stdcall, words, std::move(h));
  };
  auto registerClass = [this](ImportCall& c, bool extended) {
    // The ten WNDCLASS words are read, skipping cbSize for the Ex form: word 0 is the style, word
    // 4 the instance and word 9 the class name.
    const uint32_t in = c.arg(0);
    uint32_t fields[10];
    machine.read(extended ? in + 4 : in, fields, sizeof(fields));
    const uint32_t namePointer = fields[9];
    // Only string names are accepted. An atom or a null name fails with last error 87.
    if (isIntResource(namePointer) || namePointer == 0) {
      machine.setLastError(87);
      c.setResult(0u);
      return;
    }
    const std::string name = machine.readString(namePointer);
    const uint32_t instance = fields[4];
    // The class is refused when this instance already owns one of that name, or when a global
    // class of that name exists.
    if (WindowClass* existing = findClass(namePointer, instance);
        existing && (existing->instance == instance || existing->global)) {
      machine.setLastError(kErrorClassAlreadyExists);
      c.setResult(0u);
      return;
    }
    WindowClass wc;
    wc.name = name;
    // The atom comes from a counter, so it serves as both the map key and the result, and it is
    // not reused after UnregisterClassA.
    wc.atom = nextAtom++;
    wc.instance = instance;
    wc.global = (fields[0] & kCsGlobalClass) != 0;
    std::memcpy(wc.fields, fields, sizeof(fields));
    if (extended) wc.iconSmall = machine.read32(in + 44);
    classes[wc.atom] = wc;
    c.setResult(static_cast<uint32_t>(wc.atom));
  };
  fn("RegisterClassA", 1, [registerClass](ImportCall& c) { registerClass(c, false); });
  fn("RegisterClassExA", 1, [registerClass](ImportCall& c) { registerClass(c, true); });
  auto classInfo = [this](ImportCall& c, bool extended) {
    // GetClassInfo takes (instance, name, out), so arguments 1 and 0 become findClass's name and
    // instance.
    const WindowClass* wc = findClass(c.arg(1), c.arg(0));
    if (!wc) {
      machine.setLastError(kErrorClassDoesNotExist);
      c.setResult(0u);
      return;
    }
    fillClass(c.arg(2), *wc, c.arg(1), extended);
    c.setResult(static_cast<uint32_t>(wc->atom));
  };
  fn("GetClassInfoA", 3, [classInfo](ImportCall& c) { classInfo(c, false); });
  fn("GetClassInfoExA", 3, [classInfo](ImportCall& c) { classInfo(c, true); });
  fn("UnregisterClassA", 2, [this](ImportCall& c) {
    WindowClass* wc = findClass(c.arg(0), c.arg(1));
    // Only the instance that registered a class may unregister it; a global class found for
    // another instance is refused.
    if (!wc || wc->instance != c.arg(1)) {
      machine.setLastError(kErrorClassDoesNotExist);
      c.setResult(0u);
      return;
    }
    classes.erase(wc->atom);
    c.setResult(1u);
  });
}

// Gives the resource a label for fail messages: the number itself, or the name read from memory in
// quotes.
std::string WindowsUiApi::resourceLabel(uint32_t nameOrId) const {
  if (isIntResource(nameOrId)) return std::to_string(nameOrId);
  std::string label = "\"";
  label += machine.readString(nameOrId);
  return label + "\"";
}

// Finds the bitmap resource in the module whose base is instance, checks its header and returns a
// new Bitmap handle. A width or height above 0 overrides the stored size. Each failure sets a last
// error and returns 0, while a null instance (a system bitmap) stops the run.
uint32_t WindowsUiApi::loadBitmap(uint32_t instance, uint32_t nameOrId, bool dibSection, int32_t width,
                                  int32_t height) {
  if (instance == 0) {
    machine.fail("system bitmap " + resourceLabel(nameOrId) + " is not implemented by the loader");
    return 0;
  }
  LoadedModule* m = loader.moduleAt(instance);
  if (!m || !m->image) {
    machine.setLastError(kErrorResourceDataNotFound);
    return 0;
  }
  std::optional<PeResource> r;
  if (isIntResource(nameOrId)) {
    r = m->image->resource(kRtBitmap, nameOrId);
  } else {
    // "#101" names resource 101.
    const std::string name = machine.readString(nameOrId);
    // The '#' must be followed by one to five digits, so stoul stays below 99999 and fits the
    // 32-bit id.
    const bool number = name.size() > 1 && name.size() <= 6 && name[0] == '#' &&
                        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    r = number ? m->image->resource(kRtBitmap, static_cast<uint32_t>(std::stoul(name.substr(1))))
               : m->image->resource(kRtBitmap, name);
  }
  if (!r) {
    machine.setLastError(kErrorResourceNameNotFound);
    return 0;
  }
  // The resource is a BITMAPINFOHEADER (or the older 12-byte core header),
  // its colour table and the pixel rows; the image checked that it lies
  // inside, and every field is checked against its size.
  const std::vector<uint8_t>& bytes = m->image->bytes();
  auto u16 = [&](uint32_t at) { return static_cast<uint16_t>(bytes[r->rva + at] | (bytes[r->rva + at + 1] << 8)); };
  auto s32 = [&](uint32_t at) { return static_cast<int32_t>(m->image->read32(r->rva + at)); };
  // The 12 bytes of the smallest (core) header must be present before any field is read.
  if (r->size < 12) {
    machine.setLastError(kErrorResourceDataNotFound);
    return 0;
  }
  const uint32_t headerSize = m->image->read32(r->rva);
  GdiObject bitmap{GdiObject::Bitmap};
  uint64_t colours = 0;
  int64_t rows = 0;
  // The core header has 16-bit width and height at 4 and 6, the bit count at 10, and 3-byte colour
  // entries, so 8 bits gives 256 * 3 = 768 bytes.
  if (headerSize == 12) {
    bitmap.width = u16(4);
    rows = u16(6);
    bitmap.bitsPerPixel = u16(10);
    if (bitmap.bitsPerPixel <= 8) colours = (1u << bitmap.bitsPerPixel) * 3;
  } else if (headerSize >= 40 && r->size >= 40) {
    bitmap.width = s32(4);
    rows = s32(8);
    bitmap.bitsPerPixel = u16(14);
    const uint32_t used = m->image->read32(r->rva + 32);
    const uint32_t compression = m->image->read32(r->rva + 16);
    // The colour table has biClrUsed entries of 4 bytes, or 2^bpp entries when that field is 0 and
    // the depth is at most 8. For example, 4 bits with used 0 gives 16 * 4 = 64 bytes.
    colours = 4 * uint64_t{used ? used : bitmap.bitsPerPixel <= 8 ? 1u << bitmap.bitsPerPixel : 0};
    if (compression == 3) colours += 12;  // BI_BITFIELDS masks
  } else {
    machine.setLastError(kErrorResourceDataNotFound);
    return 0;
  }
  const bool knownDepth = bitmap.bitsPerPixel == 1 || bitmap.bitsPerPixel == 4 || bitmap.bitsPerPixel == 8 ||
                          bitmap.bitsPerPixel == 16 || bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 32;
  // Rows run bottom-up for a positive height, top-down for a negative one.
  rows = rows < 0 ? -rows : rows;
  // Bounding both sides by kMaxBitmapSide keeps the later stride and size products far inside 64
  // bits.
  if (bitmap.width <= 0 || rows == 0 || rows > kMaxBitmapSide || bitmap.width > kMaxBitmapSide || !knownDepth) {
    machine.setLastError(kErrorResourceDataNotFound);
    return 0;
  }
  bitmap.height = static_cast<int32_t>(rows);
  // A caller-given size replaces the stored one and must pass the same side limit.
  if (width > 0) bitmap.width = width;
  if (height > 0) bitmap.height = height;
  if (bitmap.width > kMaxBitmapSide || bitmap.height > kMaxBitmapSide) {
    machine.setLastError(kErrorNotEnoughMemory);
    return 0;
  }
  if (dibSection) {
    // Rows are padded to 32 bits: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per
    // row.
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(bitmap.width)} * bitmap.bitsPerPixel + 31) / 32 * 4;
    const uint64_t size = stride * static_cast<uint32_t>(bitmap.height);
    if (size > kMaxBitmapBytes) {
      machine.setLastError(kErrorNotEnoughMemory);
      return 0;
    }
    bitmap.bits = machine.heap().allocate(static_cast<uint32_t>(size));
    const uint64_t pixels = headerSize + colours;
    // Pixels are copied only when no size was overridden, so the computed size matches the stored
    // rows, and only when those rows lie inside the resource. Otherwise nothing is copied.
    if (bitmap.bits && width <= 0 && height <= 0 && pixels + size <= r->size) {
      machine.write(bitmap.bits, &bytes[r->rva + pixels], size);
    }
  } else {
    // A device-dependent bitmap takes the screen depth and has no pixels in emulated memory.
    bitmap.bitsPerPixel = kScreenBitsPerPixel;
  }
  return newObject(bitmap);
}

void WindowsUiApi::installResources() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kUser, name, CallConv::Stdcall, words, std::move(h));
  };
  fn("LoadCursorA", 2, [this](ImportCall& c) {
    const uint32_t instance = c.arg(0), id = c.arg(1);
    if (instance == 0) {
      // With a null instance, only integer ids in the system cursor range are accepted.
      if (!isIntResource(id) || id < kFirstSystemCursor || id > kLastSystemCursor) {
        machine.setLastError(kErrorResourceNameNotFound);
        c.setResult(0u);
        return;
      }
      // The handle is built from the id and has no entry in objects.
      c.setResult(0x00010000u | id);  // system cursors are shared handles
      return;
    }
    LoadedModule* m = loader.moduleAt(instance);
    const bool found = m && m->image &&
                       (isIntResource(id) ? m->image->resource(kRtGroupCursor, id)
                                          : m->image->resource(kRtGroupCursor, machine.readString(id)));
    if (!found) {
      machine.setLastError(kErrorResourceNameNotFound);
      c.setResult(0u);
      return;
    }
    // A module cursor only has to exist. Its handle is a new Stock object, which DeleteObject
    // reports as deleted but keeps.
    c.setResult(newObject({GdiObject::Stock}));
  });
  fn("LoadBitmapA", 2, [this](ImportCall& c) { c.setResult(loadBitmap(c.arg(0), c.arg(1), false, 0, 0)); });
  fn("LoadImageA", 6, [this](ImportCall& c) {
    const uint32_t type = c.arg(2), flags = c.arg(5);
    // Arguments 3 and 4 are the requested width and height. Only bitmaps from module resources are
    // handled; icons, cursors and files stop the run.
    if (type != kImageBitmap || (flags & kLrLoadFromFile)) {
      machine.fail("LoadImageA of " + std::string(type != kImageBitmap ? "an icon or cursor" : "a file") +
                   " is not implemented by the loader");
      return;
    }
    c.setResult(loadBitmap(c.arg(0), c.arg(1), (flags & kLrCreateDibSection) != 0, c.argInt(3), c.argInt(4)));
  });
}

uint32_t WindowsUiApi::newObject(const GdiObject& object) {
  const uint32_t h = nextObject;
  nextObject += 4;
  objects[h] = object;
  return h;
}

void WindowsUiApi::installGdi() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kGdi, name, CallConv::Stdcall, words, std::move(h));
  };
  // The stock objects are preset so that SelectObject and GetObjectA can find them.
  for (uint32_t i = 0; i < kStockObjects; ++i) objects[kStockObjectBase + 4 * i] = GdiObject{GdiObject::Stock};
  fn("GetStockObject", 1,
     [](ImportCall& c) { c.setResult(c.arg(0) < kStockObjects ? kStockObjectBase + 4 * c.arg(0) : 0u); });
  fn("CreateSolidBrush", 1, [this](ImportCall& c) {
    GdiObject brush{GdiObject::Brush};
    brush.color = c.arg(0);
    c.setResult(newObject(brush));
  });
  fn("CreatePen", 3, [this](ImportCall& c) {
    GdiObject pen{GdiObject::Pen};
    pen.style = c.arg(0);
    pen.penWidth = c.arg(1);
    pen.color = c.arg(2);
    c.setResult(newObject(pen));
  });
  // Memory device contexts exist without a display; they start with a
  // 1 x 1 monochrome bitmap selected, as on Windows.
  fn("CreateCompatibleDC", 1, [this](ImportCall& c) {
    // A null source stands for the screen; any other source must be a known device context.
    if (c.arg(0) != 0 && (!objects.count(c.arg(0)) || objects[c.arg(0)].kind != GdiObject::DeviceContext)) {
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(0u);
      return;
    }
    GdiObject initial{GdiObject::Stock};
    initial.width = initial.height = 1;
    initial.bitsPerPixel = 1;
    GdiObject dc{GdiObject::DeviceContext};
    dc.selected[0] = newObject(initial);
    c.setResult(newObject(dc));
  });
  fn("DeleteDC", 1, [this](ImportCall& c) {
    auto found = objects.find(c.arg(0));
    if (found == objects.end() || found->second.kind != GdiObject::DeviceContext) {
      c.setResult(0u);
      return;
    }
    // The handle in the bitmap slot is erased together with the DC.
    objects.erase(found->second.selected[0]);
    objects.erase(found);
    c.setResult(1u);
  });
  fn("SelectObject", 2, [this](ImportCall& c) {
    auto dc = objects.find(c.arg(0));
    auto obj = objects.find(c.arg(1));
    if (dc == objects.end() || dc->second.kind != GdiObject::DeviceContext || obj == objects.end()) {
      c.setResult(0u);
      return;
    }
    // The slots are 0 for a bitmap, 1 for a brush, 2 for a pen and 3 for any other kind.
    const int slot = obj->second.kind == GdiObject::Bitmap  ? 0
                     : obj->second.kind == GdiObject::Brush ? 1
                     : obj->second.kind == GdiObject::Pen   ? 2
                                                            : 3;
    const uint32_t previous = dc->second.selected[slot];
    dc->second.selected[slot] = c.arg(1);
    // An empty slot reports the first stock object as the previous selection.
    c.setResult(previous ? previous : kStockObjectBase);
  });
  fn("DeleteObject", 1, [this](ImportCall& c) {
    auto found = objects.find(c.arg(0));
    if (found == objects.end() || found->second.kind == GdiObject::DeviceContext) {
      c.setResult(0u);
      return;
    }
    // Deleting a stock object succeeds but leaves it in place. A DIB section's pixels go back to
    // the emulated heap.
    if (found->second.kind != GdiObject::Stock) {
      if (found->second.bits) machine.heap().release(found->second.bits);
      objects.erase(found);
    }
    c.setResult(1u);
  });
  fn("GetObjectA", 3, [this](ImportCall& c) {
    auto found = objects.find(c.arg(0));
    const uint32_t size = c.arg(1), out = c.arg(2);
    if (found == objects.end()) {
      c.setResult(0u);
      return;
    }
    const GdiObject& o = found->second;
    if (o.kind == GdiObject::Bitmap) {
      // BITMAP, or DIBSECTION for a DIB section when the buffer holds one.
      const bool dib = o.bits != 0 && size >= 84;
      const uint32_t need = dib ? 84 : 24;
      if (out == 0) {
        c.setResult(need);
        return;
      }
      if (size < 24) {
        c.setResult(0u);
        return;
      }
      // DIB rows are padded to 4 bytes and device-dependent rows to 2. For example, width 10 at 1
      // bit gives 4 and 2 bytes.
      const uint32_t stride = o.bits ? (static_cast<uint32_t>(o.width) * o.bitsPerPixel + 31) / 32 * 4
                                     : (static_cast<uint32_t>(o.width) * o.bitsPerPixel + 15) / 16 * 2;
      std::vector<uint8_t> record(need, 0);
      auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(&record[at], &v, 4); };
      put32(4, static_cast<uint32_t>(o.width));
      put32(8, static_cast<uint32_t>(o.height));
      put32(12, stride);
      // bmPlanes (1) goes in the low half and bmBitsPixel in the high half of one word.
      put32(16, 1u | (static_cast<uint32_t>(o.bitsPerPixel) << 16));
      put32(20, o.bits);
      if (dib) {
        // This is the embedded BITMAPINFOHEADER: size 40, width, height, planes and bit count,
        // with the image size at 44.
        put32(24, 40);
        put32(28, static_cast<uint32_t>(o.width));
        put32(32, static_cast<uint32_t>(o.height));
        put32(36, 1u | (static_cast<uint32_t>(o.bitsPerPixel) << 16));
        put32(44, stride * static_cast<uint32_t>(o.height));
      }
      machine.write(out, record.data(), record.size());
      c.setResult(need);
      return;
    }
    if (o.kind == GdiObject::Pen || o.kind == GdiObject::Brush) {
      const uint32_t need = o.kind == GdiObject::Pen ? 16 : 12;
      if (out == 0) {
        c.setResult(need);
        return;
      }
      // LOGPEN (style, width as a point, colour) or LOGBRUSH (BS_SOLID, colour, no hatch).
      const uint32_t pen[4] = {o.style, o.penWidth, 0, o.color};
      const uint32_t brush[3] = {0, o.color, 0};
      // At most size bytes are written, and the count written is what the call returns.
      machine.write(out, o.kind == GdiObject::Pen ? pen : brush, std::min(size, need));
      c.setResult(std::min(size, need));
      return;
    }
    c.setResult(0u);
  });
}

void WindowsUiApi::installWindows() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kUser, name, CallConv::Stdcall, words, std::move(h));
  };
  // No display: no window can be created, so every window handle the
  // plug-in holds is null or invalid, and calls on it fail.
  fn("CreateWindowExA", 12, [this](ImportCall& c) {
    // Window creation always fails, so no window handle ever becomes valid.
    machine.setLastError(kErrorNoDisplay);
    c.setResult(0u);
  });
  // Builds a handler that sets the invalid-window error and returns result, for calls whose window
  // can never exist.
  auto noWindow = [this](uint32_t result) {
    return [this, result](ImportCall& c) {
      machine.setLastError(kErrorInvalidWindowHandle);
      c.setResult(result);
    };
  };
  fn("DestroyWindow", 1, noWindow(0));
  fn("ShowWindow", 2, noWindow(0));
  fn("SetWindowLongA", 3, noWindow(0));
  fn("GetWindowLongA", 2, noWindow(0));
  fn("SetCapture", 1, noWindow(0));
  fn("SetFocus", 1, noWindow(0));
  fn("ScreenToClient", 2, noWindow(0));
  fn("BeginPaint", 2, noWindow(0));
  fn("DefWindowProcA", 4, [](ImportCall& c) { c.setResult(0u); });
  fn("EndPaint", 2, [](ImportCall& c) { c.setResult(1u); });  // always succeeds
  fn("ReleaseCapture", 0, [](ImportCall& c) { c.setResult(1u); });
  // A null window means every window; with none on the screen that is nothing.
  fn("InvalidateRect", 3, [this](ImportCall& c) {
    if (c.arg(0) != 0) machine.setLastError(kErrorInvalidWindowHandle);
    c.setResult(c.arg(0) == 0 ? 1u : 0u);
  });
  fn("GetDC", 1, [this](ImportCall& c) {
    // GetDC of the screen would mean drawing, so it stops the run. Any other handle cannot be a
    // window.
    if (c.arg(0) == 0) {
      machine.fail("GetDC of the screen: drawing is not implemented by the loader");
      return;
    }
    machine.setLastError(kErrorInvalidWindowHandle);
    c.setResult(0u);
  });
  fn("ReleaseDC", 2, [](ImportCall& c) { c.setResult(0u); });

  // Drawing: without a window the plug-in only ever holds a null device
  // context here, which every drawing call refuses; drawing into a real one
  // is out of the loader's reach and stops the run.
  auto drawing = [this](const char* dll, const char* name, int words, uint32_t refused) {
    const std::string label = std::string(dll) + "!" + name;
    table.function(dll, name, CallConv::Stdcall, words, [this, label, refused](ImportCall& c) {
      if (c.arg(0) != 0) {
        machine.fail(label + " draws, which the loader does not implement");
        return;
      }
      machine.setLastError(kErrorInvalidHandle);
      c.setResult(refused);
    });
  };
  drawing(kUser, "FillRect", 3, 0);
  drawing(kUser, "FrameRect", 3, 0);
  drawing(kUser, "DrawTextA", 5, 0);
  drawing(kGdi, "Ellipse", 5, 0);
  drawing(kGdi, "Rectangle", 5, 0);
  drawing(kGdi, "BitBlt", 9, 0);
  drawing(kGdi, "SetBkMode", 2, 0);
  drawing(kGdi, "SetTextColor", 2, 0xffffffffu);  // CLR_INVALID
  drawing(kGdi, "SetBkColor", 2, 0xffffffffu);
}
