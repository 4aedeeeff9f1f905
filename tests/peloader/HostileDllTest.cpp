// Hostile DLLs: the test libraries with one header field, table entry or
// offset made to lie. Each must end the load (or the call that reads the
// lying part) with a PeError naming what is wrong, leave nothing mapped,
// and never end in a signal or a read outside the loader's buffers (the
// sanitizer build runs these too). Then every prefix and every damaged
// header byte of a small library, and a library loaded from memory
// without running any of its code.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MsvcrtApi.h"
#include "PeError.h"
#include "PeFileEditor.h"
#include "PeImage.h"
#include "PeLoader.h"
#include "ToolRun.h"
#include "X86Machine.h"

namespace {

// Folder holding the test libraries, taken from the build's TEST_DLL_DIR definition.
const std::string kDlls = TEST_DLL_DIR;
// Resource type number of bitmaps in a PE resource directory, used with kSwatch to find one
// resource.
constexpr uint32_t kRtBitmap = 2;
constexpr uint32_t kSwatch = 101;  // pebasic.dll's bitmap by number: 5 x 3 pixels, 24 bits

// A file that cannot be opened yields an empty vector, because the stream is in a failed state and
// the two iterators meet at once.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// pebasic.dll and its neighbour peordinal.dll in a folder of their own,
// one of them edited.
std::string writeEditedPair(const std::string& folderName, const std::string& edited,
                            const std::function<void(PeFileEditor&)>& edit) {
  // Each call gets its own folder under gtest's TempDir, so no case sees another case's edited
  // files.
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / folderName;
  std::filesystem::create_directories(folder);
  for (const char* name : {"pebasic.dll", "peordinal.dll"}) {
    PeFileEditor file(kDlls + "/" + name);
    // The const char* is compared with a std::string, so the characters are compared and not the
    // pointers.
    if (name == edited) edit(file);
    file.save((folder / name).string());
  }
  // The path of pebasic.dll is returned even when peordinal.dll was edited, because the test
  // always loads pebasic.dll and reaches the other library through its imports.
  return (folder / "pebasic.dll").string();
}

// Picks the step that must throw, because some lies are read only when the image moves or when a
// resource is asked for.
enum class Trigger {
  Load,           // loading pebasic.dll fails
  LoadElsewhere,  // loading it away from its base, so that it relocates, fails
  LoadBitmap,     // it loads, and its call that loads a bitmap fails
};

// One lie per case: an edit to a single file of the pair and the fragment that the PeError message
// must contain.
struct HostileCase {
  const char* name;
  const char* file;  // the one edited
  std::function<void(PeFileEditor&)> edit;
  Trigger trigger;
  // Searched for as a substring, so it can leave out the file name and any numbers that vary.
  const char* expected;
  bool throughVstinfo = false;  // also run vstinfo on it
};

// Field offsets in the headers.
constexpr size_t kCharacteristics = 18;
// Offsets inside the PE32 optional header of AddressOfEntryPoint, ImageBase, SizeOfImage and
// SizeOfHeaders; kCharacteristics sits inside the COFF header.
constexpr size_t kEntryPoint = 16, kImageBase = 28, kSizeOfImage = 56, kSizeOfHeaders = 60;
// Characteristics flag saying the image has no base relocations, so the loader cannot move it.
constexpr uint16_t kRelocsStripped = 0x0001;
// Used as a forged ImageBase so that the image's wanted range collides with pages the loader
// already holds.
constexpr uint32_t kLoaderPages = 0x7f000000;  // the loader's import stubs and code
// VirtualSize and PointerToRawData inside a 40-byte section header.
constexpr size_t kSectionVirtualSize = 8, kSectionRawOffset = 20;

// These helpers give the RVA where a data directory starts, and the edits below add field offsets
// to it.
uint32_t tlsDirectory(const PeFileEditor& f) {
  return f.directoryRva(PeFileEditor::kTlsDirectory);
}

uint32_t relocations(const PeFileEditor& f) {
  return f.directoryRva(PeFileEditor::kRelocationDirectory);
}

uint32_t exports(const PeFileEditor& f) {
  return f.directoryRva(PeFileEditor::kExportDirectory);
}

// Most edits write values near 0x7fffffff or 0xffffffff so that an RVA, size or offset falls far
// outside any image or file. The TLS directory holds virtual addresses, not RVAs: "outside the
// image" writes imageBase + sizeOfImage + 0x1000, and the callback case subtracts imageBase from
// the callback array address to reach its first entry.
std::vector<HostileCase> hostileCases() {
  using F = PeFileEditor;
  // Relocation-block cases use LoadElsewhere, since block contents are read only when the image
  // moves. The oversized relocation directory uses a plain load, because its size is checked
  // either way. Resource cases use LoadBitmap, since resources are read only when bitmapShape asks
  // for one.
  const auto load = Trigger::Load;
  // In "imported name outside the image" the message cites 0x7ffffff2 and not 0x7ffffff0, because
  // a hint/name entry has a 2-byte hint before the name. 0x8000ffff has the ordinal bit set and
  // asks for ordinal 65535. 0x80120007 also sets bits between the ordinal bit and the 16-bit
  // ordinal.
  return {
      {"file cut inside its headers", "pebasic.dll", [](F& f) { f.bytes().resize(0x100); }, load, "truncated PE file",
       true},
      {"file cut inside a section", "pebasic.dll", [](F& f) { f.bytes().resize(f.bytes().size() / 2); }, load,
       "lies past the end of the file", true},
      {"section data placed past the end of the file", "pebasic.dll",
       [](F& f) { f.write32(f.sectionHeader(0) + kSectionRawOffset, 0xfffffe00); }, load,
       "lies past the end of the file"},
      {"section reaching past SizeOfImage", "pebasic.dll",
       [](F& f) { f.write32(f.sectionHeader(1) + kSectionVirtualSize, 0x7ffff000); }, load, "extends past SizeOfImage"},
      {"SizeOfImage smaller than the sections", "pebasic.dll",
       [](F& f) { f.write32(f.optionalHeader() + kSizeOfImage, 0x2000); }, load, "extends past SizeOfImage"},
      {"SizeOfImage of almost 4 GiB", "pebasic.dll",
       [](F& f) { f.write32(f.optionalHeader() + kSizeOfImage, 0xfffff000); }, load, "implausible image size"},
      {"SizeOfHeaders beyond the image", "pebasic.dll",
       [](F& f) { f.write32(f.optionalHeader() + kSizeOfHeaders, 0x7ffff000); }, load, "exceeds SizeOfImage"},
      {"65535 sections", "pebasic.dll", [](F& f) { f.write16(f.coffHeader() + 2, 0xffff); }, load,
       "65535 sections is too many"},
      {"PE header offset past the end of the file", "pebasic.dll", [](F& f) { f.write32(0x3c, 0x7ffffff0); }, load,
       "truncated PE file"},
      {"ImageBase off a 64 KiB boundary", "pebasic.dll",
       [](F& f) { f.write32(f.optionalHeader() + kImageBase, f.imageBase() + 1); }, load,
       "ImageBase 0x50000001 is not a multiple of 64 KiB", true},
      {"ImageBase at the top of the address space", "pebasic.dll",
       [](F& f) { f.write32(f.optionalHeader() + kImageBase, 0x7fff0000); }, load,
       "does not fit the 32-bit address space"},
      {"ImageBase on the loader's own pages, no relocations", "pebasic.dll",
       [](F& f) {
         // Moves the preferred base onto the loader's own pages.
         f.write32(f.optionalHeader() + kImageBase, kLoaderPages);
         // Sets the relocs-stripped flag so that the taken base cannot be escaped by relocating,
         // which gives the expected "no base relocations" message.
         f.write16(f.coffHeader() + kCharacteristics, f.read16(f.coffHeader() + kCharacteristics) | kRelocsStripped);
       },
       load, "is taken and it has no base relocations to move elsewhere"},
      {"entry point outside the image", "pebasic.dll",
       [](F& f) { f.write32(f.optionalHeader() + kEntryPoint, 0x7ffffff0); }, load, "entry point RVA 0x7ffffff0"},
      {"relocation block claiming 2 GiB", "pebasic.dll", [](F& f) { f.writeRva32(relocations(f) + 4, 0x7ffffff8); },
       Trigger::LoadElsewhere, "base relocation block"},
      {"relocation block of no bytes", "pebasic.dll", [](F& f) { f.writeRva32(relocations(f) + 4, 0); },
       Trigger::LoadElsewhere, "claims 0 bytes"},
      {"relocations for a page outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(relocations(f), 0x7fff0000); }, Trigger::LoadElsewhere, "a base relocation target"},
      {"relocation directory larger than the image", "pebasic.dll",
       [](F& f) { f.write32(f.directoryEntry(F::kRelocationDirectory) + 4, 0x7fffffff); }, load,
       "the base relocation directory"},
      {"import directory reaching past the image", "pebasic.dll",
       [](F& f) { f.write32(f.directoryEntry(F::kImportDirectory), f.sizeOfImage() - 8); }, load,
       "the import directory"},
      {"import library name outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.importDescriptor("KERNEL32.dll") + 12, 0x7ffffff0); }, load, "a name (RVA 0x7ffffff0"},
      {"imported name outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.importEntry("KERNEL32.dll", "SetLastError"), 0x7ffffff0); }, load,
       "a name (RVA 0x7ffffff2"},
      {"import lookup table outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.importDescriptor("KERNEL32.dll"), 0x7ffffff0); }, load,
       "an import lookup table entry"},
      {"import address table outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.importDescriptor("KERNEL32.dll") + 16, 0x7ffffff0); }, load,
       "an import address table entry"},
      {"ordinal import beyond the exports", "pebasic.dll",
       [](F& f) { f.writeRva32(f.importEntry("peordinal.dll", "", 7), 0x8000ffff); }, load,
       "imports #65535 from peordinal.dll, which lacks it"},
      {"ordinal import with reserved bits set", "pebasic.dll",
       [](F& f) { f.writeRva32(f.importEntry("peordinal.dll", "", 7), 0x80120007); }, load,
       "malformed import by ordinal 0x80120007"},
      {"import from itself", "pebasic.dll",
       [](F& f) {
         // File offset of the name string of the import descriptor for peordinal.dll.
         const size_t at = f.offsetOf(f.readRva32(f.importDescriptor("peordinal.dll") + 12));
         // Twelve bytes copy "pebasic.dll" and its terminating NUL over "peordinal.dll", which is
         // longer, so the string stays inside its old space.
         std::memcpy(&f.bytes()[at], "pebasic.dll", 12);
       },
       load, "from pebasic.dll, which lacks it"},
      {"2^31 exports", "peordinal.dll", [](F& f) { f.writeRva32(exports(f) + 20, 0x80000000); }, load,
       "export directory claims 2147483648 functions"},
      {"export name table outside the image", "peordinal.dll", [](F& f) { f.writeRva32(exports(f) + 32, 0x7ffffff0); },
       load, "the export name table"},
      {"export naming a function past the table", "peordinal.dll",
       [](F& f) { f.write16(f.offsetOf(f.exportOrdinalEntry("quadruple")), 0x7fff); }, load,
       "export quadruple names function 32767"},
      {"export outside the image", "peordinal.dll", [](F& f) { f.writeRva32(f.exportSlot("quadruple"), 0x7ffffff0); },
       load, "at RVA 0x7ffffff0 lies outside"},
      {"export forwarded to itself", "peordinal.dll",
       [](F& f) {
         // The library's own name, inside the export directory, becomes
         // the forwarder text "peordinal.#8", and export 8 points at it.
         const uint32_t text = f.readRva32(exports(f) + 12);
         // Thirteen bytes are the forwarder text and its NUL. They overwrite the library's own
         // 14-byte name string at the export directory's Name field.
         std::memcpy(&f.bytes()[f.offsetOf(text)], "peordinal.#8", 13);
         // An export RVA that lands inside the export directory is read as forwarder text. The
         // text names this same export again, so resolving it loops.
         f.writeRva32(f.exportSlot("quadruple"), text);
       },
       load, "forwards an export in a loop"},
      {"TLS template outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(tlsDirectory(f), f.imageBase() + f.sizeOfImage() + 0x1000); }, load,
       "the thread storage template start"},
      {"TLS template ending before its start", "pebasic.dll",
       [](F& f) { f.writeRva32(tlsDirectory(f) + 4, f.readRva32(tlsDirectory(f)) - 4); }, load,
       "the thread storage template runs from"},
      {"TLS index outside the image", "pebasic.dll", [](F& f) { f.writeRva32(tlsDirectory(f) + 8, 0x10); }, load,
       "the thread storage index"},
      {"TLS callback array outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(tlsDirectory(f) + 12, f.imageBase() - 0x1000); }, load,
       "the thread storage callback array"},
      {"TLS callback outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.readRva32(tlsDirectory(f) + 12) - f.imageBase(), 0x7fff1234); }, load,
       "pebasic.dll failed to start: its TLS callback 0x7fff1234 lies outside the image", true},
      {"resource directory outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.resourceTypeEntry(kRtBitmap) + 4, 0xfffffff0); }, Trigger::LoadBitmap,
       "a resource directory"},
      {"resource data of 2 GiB", "pebasic.dll",
       [](F& f) { f.writeRva32(f.resourceDataEntry(kRtBitmap, kSwatch) + 4, 0x7fffffff); }, Trigger::LoadBitmap,
       "resource data (RVA"},
      {"resource data outside the image", "pebasic.dll",
       [](F& f) { f.writeRva32(f.resourceDataEntry(kRtBitmap, kSwatch), 0x7ffffff0); }, Trigger::LoadBitmap,
       "resource data (RVA 0x7ffffff0"},
  };
}

// For each case, writes the edited pair, performs the triggering step, and checks the message and
// what is still mapped.
TEST(HostileDllTest, EveryLieEndsWithItsMessageAndNothingMapped) {
  int index = 0;
  for (const HostileCase& c : hostileCases()) {
    SCOPED_TRACE(c.name);
    // The pre-increment numbers folders from 1, one per case.
    const std::string path = writeEditedPair("peloader-hostile-" + std::to_string(++index), c.file, c.edit);
    PeLoader loader;
    loader.msvcrt().setEcho(false);
    std::string message;
    try {
      switch (c.trigger) {
        case Trigger::Load:
          loader.load(path);
          break;
        case Trigger::LoadElsewhere:
          // 0x58000000 is away from pebasic.dll's own base of 0x50000000, as the "ImageBase off a
          // 64 KiB boundary" message shows for imageBase() + 1, so the relocation blocks must be
          // applied.
          loader.load(path, 0x58000000);
          break;
        case Trigger::LoadBitmap: {
          LoadedModule& m = loader.load(path);
          // Runs the library's bitmapShape export on the emulated CPU with the swatch id. The
          // lying resource is read during this call, not at load.
          loader.machine().call(loader.exportAddress(m, "bitmapShape"), {kSwatch, 1});
          break;
        }
      }
      // Reached only when no step threw.
      ADD_FAILURE() << "went through";
    } catch (const PeError& e) {
      message = e.what();
    }
    // When nothing threw, message stays empty and the fragment is not found, so this check fails
    // along with the one above.
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // In LoadBitmap cases the load itself succeeded, so the modules are still mapped and the
    // checks for nothing mapped do not apply.
    if (c.trigger != Trigger::LoadBitmap) {
      EXPECT_EQ(loader.findModule("pebasic.dll"), nullptr);
      EXPECT_EQ(loader.findModule("peordinal.dll"), nullptr);
      // The 64 KiB at pebasic.dll's base must be unmapped again after the failed load.
      EXPECT_TRUE(loader.machine().isFree(0x50000000, 0x10000));
    }
#ifdef VSTINFO_PATH
    // The standalone tool runs with the case folder as its working directory. It must end
    // normally, not by a signal, with a nonzero exit code and the same fragment on stderr.
    if (c.throughVstinfo) {
      const plugin_test::RunResult run =
          plugin_test::runTool(VSTINFO_PATH, {path}, std::filesystem::path(path).parent_path());
      EXPECT_TRUE(run.exited) << "vstinfo ended by a signal";
      EXPECT_NE(run.exitCode, 0);
      EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
#endif
    // Removes the case folder, which is the parent of the returned path.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

// The bitmap header inside good resource data can lie too: about its size,
// its rows or its colour table. A bitmap that cannot be is refused (the
// call answers -1), one whose pixels do not fit comes without them.
TEST(HostileDllTest, ABitmapHeaderThatLiesIsRefusedOrLoadsWithoutPixels) {
  // One field of the bitmap's BITMAPINFOHEADER is overwritten, and loads tells whether a shape is
  // still reported.
  struct Case {
    const char* name;
    size_t field;  // offset in the BITMAPINFOHEADER
    uint32_t value;
    uint32_t bytes;  // 2 or 4
    bool loads;
  };
  // Header offsets are 4 for width, 8 for height, 14 for bit count and 32 for colours used.
  // Negative widths like 0xfffffffb (-5) are refused, while a negative height such as 0xfffffffd
  // (-3) means top-down rows and still loads.
  const Case cases[] = {
      {"width of 2^31 - 1", 4, 0x7fffffff, 4, false}, {"negative width", 4, 0xfffffffb, 4, false},
      {"height of -2^31", 8, 0x80000000, 4, false},   {"no rows", 8, 0, 4, false},
      {"32767 bits per pixel", 14, 0x7fff, 2, false}, {"2^32 - 1 colours", 32, 0xffffffff, 4, true},
      {"top-down rows", 8, 0xfffffffd, 4, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        writeEditedPair("peloader-bitmap-" + std::to_string(++index), "pebasic.dll", [&](PeFileEditor& f) {
          // The data entry's first field is the RVA of the bitmap resource, which begins with its
          // BITMAPINFOHEADER.
          const size_t header = f.offsetOf(f.readRva32(f.resourceDataEntry(kRtBitmap, kSwatch)));
          // Any other width writes nothing.
          if (c.bytes == 2) f.write16(header + c.field, static_cast<uint16_t>(c.value));
          if (c.bytes == 4) f.write32(header + c.field, c.value);
        });
    PeLoader loader;
    LoadedModule& m = loader.load(path);
    const uint32_t bitmapShape = loader.exportAddress(m, "bitmapShape");
    // Width * 10000 + height * 100 + depth: the screen's as a device-dependent bitmap, its own as a DIB section.
    for (uint32_t dibSection : {0u, 1u}) {
      // A bitmap that loads reports its 5 x 3 size: 5 * 10000 + 3 * 100 + 32 = 50332 as a
      // device-dependent bitmap, and 50324 with 24 bits as a DIB section.
      const int32_t expected = c.loads ? 5 * 10000 + 3 * 100 + (dibSection ? 24 : 32) : -1;
      EXPECT_EQ(static_cast<int32_t>(loader.machine().call(bitmapShape, {kSwatch, dibSection})), expected)
          << (dibSection ? "as DIB section" : "device-dependent");
    }
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

// Holds peseed.dll's bytes, which the later tests cut, damage or load from memory.
struct SeedLibrary {
  std::vector<uint8_t> bytes = readFile(kDlls + "/peseed.dll");
  // Where the file's section data ends: every shorter prefix lacks some.
  size_t dataEnd() const {
    PeFileEditor f(bytes);
    size_t end = 0;
    // The section count is read from the COFF header at offset 2.
    for (int i = 0; i < f.read16(f.coffHeader() + 2); ++i) {
      const size_t s = f.sectionHeader(i);
      const uint32_t virtualSize = f.read32(s + 8), rawSize = f.read32(s + 16), rawOffset = f.read32(s + 20);
      // The bytes taken from the file are the smaller of raw and virtual size, or the raw size
      // when the virtual size is 0. For example, raw 0x200 with virtual 0x150 ends the data at
      // rawOffset + 0x150, so padding past that point is not needed.
      const uint32_t copied = std::min(rawSize, virtualSize ? virtualSize : rawSize);
      // Sections with nothing to copy do not move the end.
      if (copied) end = std::max<size_t>(end, rawOffset + copied);
    }
    return end;
  }
};

// Everything the loader reads from an image, without running it.
void readEverything(PeImage& image) {
  // Each call below makes the image parse another table, so a damaged table is reached even though
  // no code runs.
  image.imports();
  for (const std::string& name : image.exportNames()) image.exportByName(name);
  // Ordinals 0 through 15 include numbers that may not exist, which exercises the lookup's range
  // check.
  for (uint32_t ordinal = 0; ordinal < 16; ++ordinal) image.exportByOrdinal(ordinal);
  image.tls();
  image.resource(kRtBitmap, kSwatch);
  image.resource(kRtBitmap, std::string("STRIP"));
  // Relocating to a foreign base makes every relocation block be read.
  image.relocate(0x58000000);
}

TEST(HostileDllTest, EveryPrefixOfALibraryShortOfItsDataIsRefused) {
  const SeedLibrary seed;
  ASSERT_GT(seed.bytes.size(), 1000u);
  const size_t needed = seed.dataEnd();
  // The data must end past the middle, so that many prefixes hold complete headers yet still lack
  // section data.
  ASSERT_GT(needed, seed.bytes.size() / 2);
  // Runs from the empty prefix up to the whole file.
  for (size_t n = 0; n <= seed.bytes.size(); ++n) {
    const std::vector<uint8_t> prefix(seed.bytes.begin(), seed.bytes.begin() + static_cast<long>(n));
    try {
      PeImage image = PeImage::fromBytes(prefix, "peseed.dll");
      // A prefix that was accepted must hold all the section data.
      EXPECT_GE(n, needed) << "a prefix of " << n << " bytes was taken";
      readEverything(image);
    } catch (const PeError& e) {
      EXPECT_LT(n, needed) << "a prefix of " << n << " bytes: " << e.what();
      // The message must say more than the library name and its separator.
      EXPECT_GT(std::strlen(e.what()), std::strlen("peseed.dll: ")) << "a prefix of " << n << " bytes";
    }
  }
}

// Each byte of the headers and of every directory set to 0xff, one at a
// time: the image is refused with a PeError or reads through; nothing else
// escapes (and the sanitizer build sees no stray read).
TEST(HostileDllTest, ADamagedByteAnywhereInTheTablesEndsInAPeErrorOrNothing) {
  const SeedLibrary seed;
  PeFileEditor f(seed.bytes);
  // The first range runs from offset 0 to the end of the section table, since section header
  // number count starts just after the last one.
  std::vector<std::pair<size_t, size_t>> ranges = {{0, f.sectionHeader(f.read16(f.coffHeader() + 2))}};
  for (int d : {PeFileEditor::kExportDirectory, PeFileEditor::kImportDirectory, PeFileEditor::kResourceDirectory,
                PeFileEditor::kRelocationDirectory, PeFileEditor::kTlsDirectory}) {
    const uint32_t rva = f.directoryRva(d), size = f.read32(f.directoryEntry(d) + 4);
    ASSERT_NE(rva, 0u) << "the seed library lacks directory " << d;
    // The directory ranges are turned into file offsets, so each byte is damaged in the file
    // itself.
    ranges.push_back({f.offsetOf(rva), f.offsetOf(rva) + size});
  }
  int refused = 0, read = 0;
  for (auto [from, to] : ranges) {
    for (size_t at = from; at < to; ++at) {
      std::vector<uint8_t> bytes = seed.bytes;
      // A byte that is already 0xff would give an unchanged file, so it is skipped.
      if (bytes[at] == 0xff) continue;
      bytes[at] = 0xff;
      try {
        PeImage image = PeImage::fromBytes(bytes, "peseed.dll");
        readEverything(image);
        ++read;
      } catch (const PeError&) {
        ++refused;
      }
    }
  }
  // Both outcomes must occur at least once, so the damage is neither always ignored nor always
  // refused.
  EXPECT_GT(refused, 0);
  EXPECT_GT(read, 0);
}

TEST(HostileDllTest, ALibraryInMemoryLoadsWithOrWithoutRunningItsCode) {
  const SeedLibrary seed;
  {
    PeLoader loader;
    // Base 0 keeps the image at its own base of 0x53000000, and the final false leaves its code
    // unrun, so started stays false.
    LoadedModule& m = loader.loadFromMemory(seed.bytes, "peseed.dll", 0, false);
    X86Machine& cpu = loader.machine();
    EXPECT_EQ(m.base, 0x53000000u);
    EXPECT_FALSE(m.started);
    // Its thread storage is set up: the block holds the template, the index is written.
    ASSERT_GE(m.tlsIndex, 0);
    // 7 and 9 are the first two words of the library's TLS template.
    EXPECT_EQ(cpu.read32(m.tlsBlock), 7u);
    EXPECT_EQ(cpu.read32(m.tlsBlock + 4), 9u);
    EXPECT_EQ(cpu.read32(m.base + m.image->tls()->indexRva), static_cast<uint32_t>(m.tlsIndex));
    // Neither the TLS callback nor DllMain (which adds 2 to the counter) ran.
    EXPECT_EQ(cpu.call(loader.exportAddress(m, "seedCallbackRuns"), {}), 0u);
    // The 2 missing from 45 (see the loop below) is the amount DllMain adds.
    EXPECT_EQ(cpu.call(loader.exportAddress(m, "seedAdd"), {1, 2}), 43u);
    EXPECT_EQ(cpu.call(loader.exportAddress(m, "seedLastError"), {77}), 77u) << "KERNEL32 imports are bound";
  }
  for (uint32_t base : {0u, 0x58000000u}) {
    SCOPED_TRACE(base ? "relocated" : "at its base");
    PeLoader loader;
    LoadedModule& m = loader.loadFromMemory(seed.bytes, "peseed.dll", base);
    X86Machine& cpu = loader.machine();
    EXPECT_TRUE(m.started);
    EXPECT_EQ(m.base, base ? base : 0x53000000u);
    EXPECT_EQ(cpu.call(loader.exportAddress(m, "seedCallbackRuns"), {}), 1u);
    EXPECT_EQ(cpu.call(loader.exportAddress(m, "seedAdd"), {1, 2}), 45u);
    // Export 9 is reached by ordinal.
    EXPECT_EQ(cpu.call(loader.exportAddress(m, uint16_t{9}), {}), 99u) << "the export by ordinal only";
    const uint32_t at = m.base;
    loader.unload(m);
    // Unloading frees the image's first page again.
    EXPECT_TRUE(cpu.isFree(at, 0x1000));
  }
}

}  // namespace
