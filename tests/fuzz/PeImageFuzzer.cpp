// libFuzzer target: any bytes as a 32-bit Windows DLL file for the PE
// loader. The image is read the way the loader reads it (imports, exports
// by name and by ordinal, thread storage, resources, relocation to another
// base), then loaded from memory into an emulated process at its own base
// and at another one (mapped, relocated, bound, thread storage set up)
// without running any of its code; its exports are resolved and its
// bitmaps asked for through the loader's own USER32. A damaged image must
// end in a PeError; a crash, a sanitizer report or any other exception is
// a finding.
//
// The seeds in corpus/PeImage are tests/peloader's peseed.dll (every
// directory, no C runtime) and a stripped peordinal.dll (with the MinGW
// runtime's start-up code and thread storage callbacks).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ApiTable.h"
#include "PeError.h"
#include "PeImage.h"
#include "PeLoader.h"
#include "X86Machine.h"

namespace {

constexpr uint32_t kRtBitmap = 2;
constexpr uint32_t kBitmapId = 101;
constexpr uint32_t kOtherBase = 0x30000000;
constexpr uint32_t kImageBitmap = 0;
constexpr uint32_t kCreateDibSection = 0x2000;
constexpr uint32_t kOrdinalsTried = 16;

// Runs one part of the reading; a PeError ends only that part.
template <typename F>
void part(F f) {
  try {
    f();
  } catch (const PeError&) {
  }
}

void readImage(PeImage& image) {
  part([&] { image.imports(); });
  part([&] {
    for (const std::string& name : image.exportNames()) part([&] { image.exportByName(name); });
  });
  for (uint32_t ordinal = 0; ordinal < kOrdinalsTried; ++ordinal) part([&] { image.exportByOrdinal(ordinal); });
  part([&] { image.tls(); });
  part([&] { image.resource(kRtBitmap, kBitmapId); });
  part([&] { image.resource(kRtBitmap, std::string("STRIP")); });
  part([&] { image.relocate(kOtherBase); });
}

void loadImage(const std::vector<uint8_t>& file, uint32_t base) {
  PeLoader loader;
  LoadedModule& m = loader.loadFromMemory(file, "fuzz.dll", base, false);
  part([&] {
    for (const std::string& name : m.image->exportNames()) part([&] { loader.exportAddress(m, name); });
  });
  for (uint32_t ordinal = 0; ordinal < kOrdinalsTried; ++ordinal) {
    part([&] { loader.exportAddress(m, static_cast<uint16_t>(ordinal)); });
  }
  // The bitmap calls run only the loader's own USER32 stubs.
  X86Machine& cpu = loader.machine();
  const uint32_t loadBitmap = loader.apis().resolve("USER32.dll", "LoadBitmapA");
  const uint32_t loadImage = loader.apis().resolve("USER32.dll", "LoadImageA");
  const uint32_t name = cpu.allocateStatic(8);
  cpu.writeString(name, "strip");
  part([&] { cpu.call(loadBitmap, {m.base, kBitmapId}); });
  part([&] { cpu.call(loadBitmap, {m.base, name}); });
  part([&] { cpu.call(loadImage, {m.base, kBitmapId, kImageBitmap, 0, 0, kCreateDibSection}); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  try {
    PeImage image = PeImage::fromBytes(file, "fuzz.dll");
    readImage(image);
  } catch (const PeError&) {
    return 0;  // not an image the loader takes
  }
  for (uint32_t base : {0u, kOtherBase}) part([&] { loadImage(file, base); });
  return 0;
}
