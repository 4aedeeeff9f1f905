/*
 * Reads a PE32 x86 file into one zero-filled buffer of SizeOfImage bytes, with the headers and
 * each section's raw data at their RVAs, and answers later questions about imports, exports,
 * thread storage, resources and base relocations from that buffer. fromBytes checks the headers,
 * every section and the five directory entries it keeps before it copies anything. Every later
 * read goes through check(), which throws a PeError naming the structure whose span falls outside
 * the buffer. The directories are decoded again on each call, not cached. relocate rewrites the
 * buffer in place and moves imageBase, so it has to run before bytes() is copied out.
 */
#include "PeImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "PeError.h"

namespace {

constexpr uint16_t kMachineI386 = 0x14c;
constexpr uint16_t kOptionalMagicPe32 = 0x10b;
constexpr uint16_t kFileRelocsStripped = 0x0001;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint32_t kOrdinalFlag = 0x80000000u;
constexpr uint32_t kOrdinalReserved = 0x7fff0000u;  // bits an ordinal import must leave clear
// A resource entry uses the same high bit twice: in its target it marks a subdirectory, in its
// name field it marks a name string.
constexpr uint32_t kResourceSubdirectory = 0x80000000u;
constexpr uint32_t kResourceNamed = 0x80000000u;
// Relocation kinds as they appear in the top four bits of each 16-bit relocation item.
constexpr uint16_t kRelocAbsolute = 0;
constexpr uint16_t kRelocHighLow = 3;
// The optional header up to and including NumberOfRvaAndSizes; the
// directory table follows.
constexpr uint32_t kOptionalFixedSize = 96;
// Only the first 16 directory entries are read, whatever NumberOfRvaAndSizes claims.
constexpr uint32_t kMaxDirectories = 16;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kMaxSections = 96;  // what Windows accepts
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kTlsDirectorySize = 24;
constexpr uint32_t kMaxExports = 0x10000;  // ordinals are 16-bit
// Bounds the import list, since only a zero entry or a failed check ends a lookup table.
constexpr size_t kMaxImports = 0x10000;

std::string hex(uint64_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

// Written as at > size || size - at < 2 so that at + 2 cannot overflow; with a 100-byte file, at
// 99 leaves 1 byte and throws.
uint16_t fileRead16(const std::vector<uint8_t>& f, uint64_t at, const std::string& name) {
  if (at > f.size() || f.size() - at < 2) throw PeError(name + ": truncated PE file");
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

uint32_t fileRead32(const std::vector<uint8_t>& f, uint64_t at, const std::string& name) {
  if (at > f.size() || f.size() - at < 4) throw PeError(name + ": truncated PE file");
  uint32_t v;
  std::memcpy(&v, &f[at], 4);
  return v;
}

// Byte-wise comparison through std::tolower, used to match resource names.
bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

PeImage PeImage::fromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PeError("cannot open " + path);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With no slash or backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path
  // is the name.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  return fromBytes(file, name);
}

PeImage PeImage::fromBytes(const std::vector<uint8_t>& file, const std::string& name) {
  PeImage pe;
  pe.fileName = name;
  // 64 bytes guarantees that the PE header offset at 0x3c can be read.
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') throw PeError(name + " is not a PE file (no MZ header)");
  const uint64_t peAt = fileRead32(file, 0x3c, name);
  if (fileRead32(file, peAt, name) != 0x00004550) throw PeError(name + " is not a PE file (no PE signature)");
  // The COFF header follows the four-byte signature: machine at +0, section count at +2, optional
  // header size at +16, characteristics at +18, and the optional header at +20.
  const uint64_t coff = peAt + 4;
  if (fileRead16(file, coff, name) != kMachineI386) throw PeError(name + " is not a 32-bit x86 image");
  const uint16_t numSections = fileRead16(file, coff + 2, name);
  const uint16_t optionalSize = fileRead16(file, coff + 16, name);
  const uint16_t characteristics = fileRead16(file, coff + 18, name);
  const uint64_t opt = coff + 20;
  if (fileRead16(file, opt, name) != kOptionalMagicPe32) throw PeError(name + " is not a PE32 image");
  // Every fixed field read below (up to +92) lies inside these 96 bytes, and the next check keeps
  // the whole optional header inside the file.
  if (optionalSize < kOptionalFixedSize) {
    throw PeError(name + ": optional header of " + std::to_string(optionalSize) + " bytes is too short");
  }
  if (opt + optionalSize > file.size()) throw PeError(name + ": truncated PE file (optional header)");
  if (numSections > kMaxSections) throw PeError(name + ": " + std::to_string(numSections) + " sections is too many");
  const uint64_t sectionTable = opt + optionalSize;
  // 64-bit arithmetic; at the 96-section limit the table is 3840 bytes.
  if (sectionTable + uint64_t{kSectionHeaderSize} * numSections > file.size()) {
    throw PeError(name + ": truncated section table");
  }
  pe.dll = (characteristics & kFileDll) != 0;
  pe.relocsStripped = (characteristics & kFileRelocsStripped) != 0;
  // Optional header offsets: entry point +16, ImageBase +28, SizeOfImage +56, SizeOfHeaders +60,
  // NumberOfRvaAndSizes +92.
  pe.entryRva = fileRead32(file, opt + 16, name);
  pe.imageBase = fileRead32(file, opt + 28, name);
  const uint32_t sizeOfImage = fileRead32(file, opt + 56, name);
  const uint32_t sizeOfHeaders = fileRead32(file, opt + 60, name);
  const uint32_t numDirs = std::min(fileRead32(file, opt + 92, name), kMaxDirectories);
  // The size limit also bounds the buffer allocated further down.
  if (sizeOfImage == 0 || sizeOfImage > kMaxImageSize) {
    throw PeError(name + ": implausible image size (SizeOfImage " + hex(sizeOfImage) + ")");
  }
  if (sizeOfHeaders > sizeOfImage) {
    throw PeError(name + ": SizeOfHeaders " + hex(sizeOfHeaders) + " exceeds SizeOfImage " + hex(sizeOfImage));
  }
  if (pe.imageBase % kBaseAlignment != 0) {
    throw PeError(name + ": ImageBase " + hex(pe.imageBase) + " is not a multiple of 64 KiB");
  }
  // Done in 64 bits so that the sum cannot wrap: base 0x7fff0000 with size 0x20000 gives
  // 0x80010000 and is rejected.
  if (pe.imageBase + uint64_t{sizeOfImage} > kAddressSpaceEnd) {
    throw PeError(name + ": ImageBase " + hex(pe.imageBase) + " with SizeOfImage " + hex(sizeOfImage) +
                  " does not fit the 32-bit address space");
  }
  // Every section is checked before anything is laid out.
  struct Copy {
    uint32_t from, to, size;
  };
  std::vector<Copy> copies;
  for (uint16_t i = 0; i < numSections; ++i) {
    const uint64_t at = sectionTable + uint64_t{kSectionHeaderSize} * i;
    PeSection s;
    // A section name is up to 8 bytes and need not end in a zero, so strnlen caps it. The table
    // was checked to lie inside the file.
    s.name.assign(reinterpret_cast<const char*>(&file[at]), strnlen(reinterpret_cast<const char*>(&file[at]), 8));
    s.virtualSize = fileRead32(file, at + 8, name);
    s.virtualAddress = fileRead32(file, at + 12, name);
    const uint32_t rawSize = fileRead32(file, at + 16, name);
    const uint32_t rawOffset = fileRead32(file, at + 20, name);
    s.characteristics = fileRead32(file, at + 36, name);
    // Mapped: VirtualSize bytes (SizeOfRawData when that is 0), of which
    // the first SizeOfRawData come from the file and the rest are zero.
    const uint32_t mapped = s.virtualSize ? s.virtualSize : rawSize;
    // For example, RVA 0x1000 with 0x2000 mapped bytes ends at 0x3000 and is rejected when
    // SizeOfImage is 0x2800.
    if (uint64_t{s.virtualAddress} + mapped > sizeOfImage) {
      throw PeError(name + ": section " + s.name + " (RVA " + hex(s.virtualAddress) + ", " + std::to_string(mapped) +
                    " bytes) extends past SizeOfImage " + hex(sizeOfImage));
    }
    // Raw data beyond the mapped size is dropped. With raw 0x400 and virtual 0x300, 0x300 bytes
    // are copied. With virtual 0x500, 0x400 are copied and 0x100 stay zero.
    const uint32_t copy = std::min(rawSize, mapped);
    // An empty copy reads nothing from the file, so its offset is not checked.
    if (copy != 0 && uint64_t{rawOffset} + copy > file.size()) {
      throw PeError(name + ": the data of section " + s.name + " (file offset " + hex(rawOffset) + ", " +
                    std::to_string(copy) + " bytes) lies past the end of the file (" + std::to_string(file.size()) +
                    " bytes)");
    }
    if (copy != 0) copies.push_back({rawOffset, s.virtualAddress, copy});
    pe.sectionList.push_back(s);
  }
  // RVA 0 passes, and the loader reads it as "no entry point".
  if (pe.entryRva >= sizeOfImage) {
    throw PeError(name + ": entry point RVA " + hex(pe.entryRva) + " lies outside the image");
  }
  // A directory is there when its RVA is set; it must lie inside the image.
  auto dir = [&](uint32_t i, const char* what, uint32_t& rva, uint32_t& size) {
    // Entry i lies at opt + 96 + 8i. It counts only when i < numDirs and its 8 bytes fit in the
    // optional header; otherwise rva and size keep 0, meaning absent. An optionalSize of 96
    // therefore has no directories.
    if (i >= numDirs || kOptionalFixedSize + 8 * (i + 1) > optionalSize) return;
    rva = fileRead32(file, opt + kOptionalFixedSize + 8 * i, name);
    size = fileRead32(file, opt + kOptionalFixedSize + 8 * i + 4, name);
    // A zero RVA means absent whatever size is given, so its size is not checked.
    if (rva != 0 && uint64_t{rva} + size > sizeOfImage) {
      throw PeError(name + ": the " + what + " directory (RVA " + hex(rva) + ", " + std::to_string(size) +
                    " bytes) lies outside the image");
    }
  };
  dir(0, "export", pe.exportDir, pe.exportDirSize);
  dir(1, "import", pe.importDir, pe.importDirSize);
  dir(2, "resource", pe.resourceDir, pe.resourceDirSize);
  dir(5, "base relocation", pe.relocDir, pe.relocDirSize);
  dir(9, "thread storage", pe.tlsDir, pe.tlsDirSize);

  // Zero-filled, so anything past a section's raw data, or in gaps between sections, reads as
  // zero.
  pe.image.assign(sizeOfImage, 0);
  // SizeOfHeaders ≤ SizeOfImage was checked above, and the file length clips it further.
  std::copy_n(file.begin(), std::min<size_t>(sizeOfHeaders, file.size()), pe.image.begin());
  // Spans are copied in table order, so a later section overwrites an earlier one where they
  // overlap.
  for (const Copy& c : copies) std::copy_n(file.begin() + c.from, c.size, pe.image.begin() + c.to);
  return pe;
}

// contains() compares without computing rva + length, so huge values cannot wrap past the check.
void PeImage::check(uint64_t rva, uint64_t length, const char* what) const {
  if (!contains(rva, length)) {
    throw PeError(fileName + ": " + what + " (RVA " + hex(rva) + ", " + std::to_string(length) +
                  " bytes) lies outside the image");
  }
}

// Takes a 64-bit RVA so that callers can pass sums without truncating them first.
uint16_t PeImage::read16(uint64_t rva) const {
  check(rva, 2, "a reference");
  return static_cast<uint16_t>(image[rva] | (image[rva + 1] << 8));
}

uint32_t PeImage::read32(uint32_t rva) const {
  check(rva, 4, "a reference");
  uint32_t v;
  std::memcpy(&v, &image[rva], 4);
  return v;
}

void PeImage::write32(uint32_t rva, uint32_t value) {
  check(rva, 4, "a reference");
  std::memcpy(&image[rva], &value, 4);
}

std::string PeImage::readString(uint64_t rva) const {
  check(rva, 1, "a name");
  const char* s = reinterpret_cast<const char*>(&image[rva]);
  // The scan stops at the image end; n equal to the remaining length means no zero was found.
  const size_t n = strnlen(s, image.size() - rva);
  if (n == image.size() - rva) throw PeError(fileName + ": unterminated string at RVA " + hex(rva));
  return std::string(s, n);
}

// Descriptors are 20 bytes each (lookup table at +0, name at +12, address table at +16). The walk
// ends at one whose name and address table are both zero.
std::vector<PeImport> PeImage::imports() const {
  std::vector<PeImport> list;
  if (importDir == 0) return list;
  for (uint64_t desc = importDir;; desc += kImportDescriptorSize) {
    check(desc, kImportDescriptorSize, "an import descriptor");
    const uint32_t lookup = read32(static_cast<uint32_t>(desc));
    const uint32_t nameRva = read32(static_cast<uint32_t>(desc + 12));
    const uint32_t iat = read32(static_cast<uint32_t>(desc + 16));
    if (nameRva == 0 && iat == 0) break;
    const std::string dllName = readString(nameRva);
    // Old linkers leave the lookup table out; the address table then holds the names.
    const uint32_t table = lookup ? lookup : iat;
    for (uint64_t i = 0;; ++i) {
      // 64-bit, so table + 4i cannot wrap around to a low RVA.
      const uint64_t entryAt = table + 4 * i;
      check(entryAt, 4, "an import lookup table entry");
      const uint32_t entry = read32(static_cast<uint32_t>(entryAt));
      if (entry == 0) break;
      PeImport imp;
      imp.dll = dllName;
      // The address table is checked on its own, since it can lie apart from the lookup table it
      // shadows.
      check(iat + 4 * i, 4, "an import address table entry");
      imp.iatRva = static_cast<uint32_t>(iat + 4 * i);
      if (entry & kOrdinalFlag) {
        // An ordinal entry must leave bits 16–30 clear and carry a nonzero ordinal. 0x80000005
        // gives ordinal 5; 0x80010005 is rejected.
        if ((entry & kOrdinalReserved) != 0 || (entry & 0xffff) == 0) {
          throw PeError(fileName + ": malformed import by ordinal " + hex(entry) + " from " + dllName);
        }
        imp.ordinal = static_cast<uint16_t>(entry & 0xffff);
      } else {
        imp.name = readString(uint64_t{entry} + 2);  // after the two-byte hint
      }
      list.push_back(imp);
      // Tested after the push, so exactly kMaxImports entries pass and one more throws.
      if (list.size() > kMaxImports)
        throw PeError(fileName + ": more than " + std::to_string(kMaxImports) + " imports");
    }
  }
  return list;
}

// Export directory fields: ordinal base +16, function count +20, name count +24, and the RVAs of
// the address, name and ordinal tables at +28, +32 and +36.
std::optional<PeImage::ExportTables> PeImage::exportTables() const {
  if (exportDir == 0) return std::nullopt;
  check(exportDir, kExportDirectorySize, "the export directory");
  ExportTables t;
  t.base = read32(exportDir + 16);
  t.functionCount = read32(exportDir + 20);
  t.nameCount = read32(exportDir + 24);
  t.functions = read32(exportDir + 28);
  t.names = read32(exportDir + 32);
  t.ordinals = read32(exportDir + 36);
  // Capping the counts keeps the table sizes below small and bounds the name scans.
  if (t.functionCount > kMaxExports || t.nameCount > kMaxExports) {
    throw PeError(fileName + ": export directory claims " + std::to_string(t.functionCount) + " functions and " +
                  std::to_string(t.nameCount) + " names");
  }
  // The three tables are checked whole here, so an index below the counts stays inside the image.
  check(t.functions, 4 * uint64_t{t.functionCount}, "the export address table");
  check(t.names, 4 * uint64_t{t.nameCount}, "the export name table");
  check(t.ordinals, 2 * uint64_t{t.nameCount}, "the export ordinal table");
  return t;
}

// index must be below functionCount, which both callers ensure. A zero slot is an unused ordinal
// and gives nullopt.
std::optional<PeExport> PeImage::exportAt(const ExportTables& tables, uint32_t index) const {
  const uint32_t rva = read32(tables.functions + 4 * index);
  if (rva == 0) return std::nullopt;
  PeExport e;
  // An RVA inside the export directory itself is a forwarder string. With the directory at 0x5000
  // and 0x200 bytes, RVA 0x5120 is a forwarder.
  if (rva >= exportDir && rva - exportDir < exportDirSize) {
    e.forwarder = readString(rva);
  } else if (rva >= image.size()) {
    throw PeError(fileName + ": export " + std::to_string(tables.base + uint64_t{index}) + " at RVA " + hex(rva) +
                  " lies outside the image");
  } else {
    e.rva = rva;
  }
  return e;
}

std::optional<PeExport> PeImage::exportByOrdinal(uint32_t ordinal) const {
  const auto tables = exportTables();
  // ordinal ≥ base is tested first, so the subtraction cannot wrap. With base 1, ordinal 3 is slot
  // 2.
  if (!tables || ordinal < tables->base || ordinal - tables->base >= tables->functionCount) return std::nullopt;
  return exportAt(*tables, ordinal - tables->base);
}

std::optional<PeExport> PeImage::exportByName(const std::string& name) const {
  const auto tables = exportTables();
  if (!tables) return std::nullopt;
  for (uint32_t i = 0; i < tables->nameCount; ++i) {
    // Linear, case-sensitive scan; the first matching name wins.
    if (readString(read32(tables->names + 4 * i)) != name) continue;
    // The ordinal table holds unbiased slot indices into the address table, unlike the ordinals
    // callers pass.
    const uint16_t index = read16(tables->ordinals + 2 * uint64_t{i});
    if (index >= tables->functionCount) {
      throw PeError(fileName + ": export " + name + " names function " + std::to_string(index) + " of " +
                    std::to_string(tables->functionCount));
    }
    return exportAt(*tables, index);
  }
  return std::nullopt;
}

// Every name must be a readable string, or the whole call throws.
std::vector<std::string> PeImage::exportNames() const {
  std::vector<std::string> list;
  const auto tables = exportTables();
  if (!tables) return list;
  for (uint32_t i = 0; i < tables->nameCount; ++i) list.push_back(readString(read32(tables->names + 4 * i)));
  return list;
}

// Directory fields are virtual addresses: template start +0, template end +4, index variable +8,
// callback array +12, zero fill size +16.
std::optional<PeTlsDirectory> PeImage::tls() const {
  if (tlsDir == 0) return std::nullopt;
  check(tlsDir, kTlsDirectorySize, "the thread storage directory");
  // An address in the directory (0 for none) as an RVA; atEnd allows the
  // address just past the image, where a template may end.
  auto toRva = [&](uint32_t va, uint32_t length, const char* what) -> uint32_t {
    if (va == 0) return 0;
    // Addresses are turned into RVAs against the current imageBase. Length 0 accepts an address
    // just past the image: with base 0x10000000 and size 0x3000, 0x10003000 becomes RVA 0x3000.
    if (va < imageBase || !contains(uint64_t{va} - imageBase, length)) {
      throw PeError(fileName + ": the thread storage " + what + " at " + hex(va) + " lies outside the image");
    }
    return va - imageBase;
  };
  PeTlsDirectory t;
  t.templateStart = toRva(read32(tlsDir), 0, "template start");
  t.templateEnd = toRva(read32(tlsDir + 4), 0, "template end");
  t.indexRva = toRva(read32(tlsDir + 8), 4, "index");
  t.callbacksRva = toRva(read32(tlsDir + 12), 4, "callback array");
  t.zeroFill = read32(tlsDir + 16);
  // Either both template addresses are zero, or both are set with the end not before the start.
  if (t.templateEnd < t.templateStart || (t.templateStart == 0) != (t.templateEnd == 0)) {
    throw PeError(fileName + ": the thread storage template runs from RVA " + hex(t.templateStart) + " to " +
                  hex(t.templateEnd));
  }
  if (t.zeroFill > kMaxImageSize) {
    throw PeError(fileName + ": implausible thread storage zero fill of " + std::to_string(t.zeroFill) + " bytes");
  }
  return t;
}

std::optional<PeResource> PeImage::resource(uint32_t type, uint32_t id) const {
  return findResource(type, &id, nullptr);
}

std::optional<PeResource> PeImage::resource(uint32_t type, const std::string& name) const {
  return findResource(type, nullptr, &name);
}

// Walks the three resource levels (type, then name or id, then language). Every target offset is
// relative to the start of the resource directory.
std::optional<PeResource> PeImage::findResource(uint32_t type, const uint32_t* id, const std::string* name) const {
  if (resourceDir == 0) return std::nullopt;
  // Entry of a directory level matching a numeric id, a name, or (null, null) the first one.
  auto entryIn = [&](uint64_t dir, const uint32_t* wantId, const std::string* wantName) -> std::optional<uint32_t> {
    check(dir, 16, "a resource directory");
    // A directory has a 16-byte header with the named-entry count at +12 and the id-entry count at
    // +14, followed by 8-byte entries.
    const uint32_t named = read16(dir + 12);
    const uint32_t ids = read16(dir + 14);
    check(dir + 16, 8 * uint64_t{named + ids}, "the entries of a resource directory");
    for (uint32_t i = 0; i < named + ids; ++i) {
      const uint32_t entry = static_cast<uint32_t>(dir + 16 + 8 * i);
      const uint32_t nameField = read32(entry);
      const uint32_t target = read32(entry + 4);
      // With neither an id nor a name asked for, the first entry matches.
      bool match = !wantId && !wantName;
      // A numeric id matches only id entries; a named entry leaves match false.
      if (wantId && !(nameField & kResourceNamed)) match = nameField == *wantId;
      if (wantName && (nameField & kResourceNamed)) {
        // A name is a 16-bit length followed by that many UTF-16 units, at an offset relative to
        // the resource directory.
        const uint64_t at = uint64_t{resourceDir} + (nameField & ~kResourceNamed);
        const uint32_t length = read16(at);
        check(at + 2, 2 * uint64_t{length}, "a resource name");
        std::string text;
        // Only the low byte of each unit is kept, so non-ASCII characters are compared by their
        // low byte.
        for (uint32_t c = 0; c < length; ++c) text += static_cast<char>(image[at + 2 + 2 * c]);
        match = equalNoCase(text, *wantName);
      }
      if (match) return target;
    }
    return std::nullopt;
  };
  // Masks off the subdirectory bit to get a 64-bit position.
  auto below = [&](uint32_t target) { return uint64_t{resourceDir} + (target & ~kResourceSubdirectory); };
  auto typeEntry = entryIn(resourceDir, &type, nullptr);
  // A type level that leads straight to data, not to a subdirectory, counts as no match.
  if (!typeEntry || !(*typeEntry & kResourceSubdirectory)) return std::nullopt;
  auto nameEntry = entryIn(below(*typeEntry), id, name);
  if (!nameEntry || !(*nameEntry & kResourceSubdirectory)) return std::nullopt;
  // The first language is taken, and it must lead to a data entry.
  auto languageEntry = entryIn(below(*nameEntry), nullptr, nullptr);
  if (!languageEntry || (*languageEntry & kResourceSubdirectory)) return std::nullopt;
  const uint64_t data = below(*languageEntry);
  // The data entry holds an image RVA at +0 and a size at +4. Unlike the tree offsets, this RVA is
  // not relative to the resource directory.
  check(data, 16, "a resource data entry");
  PeResource r{read32(static_cast<uint32_t>(data)), read32(static_cast<uint32_t>(data + 4))};
  check(r.rva, r.size, "resource data");
  return r;
}

// The delta wraps modulo 2^32, so moving down works too: from 0x10000000 to 0x0f000000 the delta
// is 0xff000000, and adding it subtracts 0x01000000.
void PeImage::relocate(uint32_t newBase) {
  if (newBase == imageBase) return;
  // Reached only when the image really moves, so an image without relocations still loads at its
  // own base.
  if (!hasRelocations()) throw PeError(fileName + " has no base relocations and cannot load away from its base");
  const uint32_t delta = newBase - imageBase;
  uint64_t at = relocDir;
  const uint64_t end = uint64_t{relocDir} + relocDirSize;
  // Each block has an 8-byte header (page RVA, block size) followed by 16-bit items. The walk
  // stops when fewer than 8 bytes are left.
  while (end - at >= 8) {
    const uint32_t page = read32(static_cast<uint32_t>(at));
    const uint32_t blockSize = read32(static_cast<uint32_t>(at + 4));
    // Requiring at least 8 bytes keeps the walk moving; a block size of 0 would never advance.
    if (blockSize < 8 || blockSize > end - at) {
      throw PeError(fileName + ": base relocation block at RVA " + hex(at) + " claims " + std::to_string(blockSize) +
                    " bytes, " + std::to_string(end - at) + " are left in the directory");
    }
    // The last byte of an odd block size is ignored.
    for (uint32_t off = 8; off + 2 <= blockSize; off += 2) {
      const uint16_t item = read16(at + off);
      const uint16_t kind = item >> 12;
      if (kind == kRelocAbsolute) continue;
      if (kind != kRelocHighLow) throw PeError(fileName + ": unsupported relocation kind " + std::to_string(kind));
      // The low 12 bits are the offset within the page: page 0x2000 with item 0x3010 patches the
      // 32-bit value at RVA 0x2010.
      const uint64_t target = uint64_t{page} + (item & 0xfff);
      check(target, 4, "a base relocation target");
      write32(static_cast<uint32_t>(target), read32(static_cast<uint32_t>(target)) + delta);
    }
    at += blockSize;
  }
  // Later tls() calls and preferredBase() use the new base.
  imageBase = newBase;
}
