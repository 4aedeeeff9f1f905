#include "PeImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "PeError.h"

namespace {

constexpr uint16_t kMachineI386 = 0x14c;
constexpr uint16_t kOptionalMagicPe32 = 0x10b;
constexpr uint16_t kFileRelocsStripped = 0x0001;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint32_t kOrdinalFlag = 0x80000000u;
constexpr uint32_t kResourceSubdirectory = 0x80000000u;
constexpr uint32_t kResourceNamed = 0x80000000u;
constexpr uint16_t kRelocAbsolute = 0;
constexpr uint16_t kRelocHighLow = 3;
constexpr uint32_t kMaxImageSize = 256u << 20;

uint16_t fileRead16(const std::vector<uint8_t>& f, size_t at) {
  if (at + 2 > f.size()) throw PeError("truncated PE file");
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

uint32_t fileRead32(const std::vector<uint8_t>& f, size_t at) {
  if (at + 4 > f.size()) throw PeError("truncated PE file");
  uint32_t v;
  std::memcpy(&v, &f[at], 4);
  return v;
}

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
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  return fromBytes(file, name);
}

PeImage PeImage::fromBytes(const std::vector<uint8_t>& file, const std::string& name) {
  PeImage pe;
  pe.fileName = name;
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') throw PeError(name + " is not a PE file (no MZ header)");
  const uint32_t peAt = fileRead32(file, 0x3c);
  if (fileRead32(file, peAt) != 0x00004550) throw PeError(name + " is not a PE file (no PE signature)");
  const size_t coff = peAt + 4;
  if (fileRead16(file, coff) != kMachineI386) throw PeError(name + " is not a 32-bit x86 image");
  const uint16_t numSections = fileRead16(file, coff + 2);
  const uint16_t optionalSize = fileRead16(file, coff + 16);
  const uint16_t characteristics = fileRead16(file, coff + 18);
  const size_t opt = coff + 20;
  if (fileRead16(file, opt) != kOptionalMagicPe32) throw PeError(name + " is not a PE32 image");
  pe.dll = (characteristics & kFileDll) != 0;
  pe.relocsStripped = (characteristics & kFileRelocsStripped) != 0;
  pe.entryRva = fileRead32(file, opt + 16);
  pe.imageBase = fileRead32(file, opt + 28);
  const uint32_t sizeOfImage = fileRead32(file, opt + 56);
  const uint32_t sizeOfHeaders = fileRead32(file, opt + 60);
  const uint32_t numDirs = fileRead32(file, opt + 92);
  if (sizeOfImage == 0 || sizeOfImage > kMaxImageSize) throw PeError(name + ": implausible image size");
  auto dir = [&](uint32_t i, uint32_t& rva, uint32_t& size) {
    if (i >= numDirs || 96 + 8 * (i + 1) > optionalSize) return;
    rva = fileRead32(file, opt + 96 + 8 * i);
    size = fileRead32(file, opt + 96 + 8 * i + 4);
  };
  dir(0, pe.exportDir, pe.exportDirSize);
  dir(1, pe.importDir, pe.importDirSize);
  dir(2, pe.resourceDir, pe.resourceDirSize);
  dir(5, pe.relocDir, pe.relocDirSize);
  dir(9, pe.tlsDir, pe.tlsDirSize);

  pe.image.assign(sizeOfImage, 0);
  const size_t headerBytes = std::min<size_t>({sizeOfHeaders, file.size(), sizeOfImage});
  std::copy_n(file.begin(), headerBytes, pe.image.begin());
  const size_t sectionTable = opt + optionalSize;
  for (uint16_t i = 0; i < numSections; ++i) {
    const size_t at = sectionTable + 40 * i;
    if (at + 40 > file.size()) throw PeError(name + ": truncated section table");
    PeSection s;
    s.name.assign(reinterpret_cast<const char*>(&file[at]), strnlen(reinterpret_cast<const char*>(&file[at]), 8));
    s.virtualSize = fileRead32(file, at + 8);
    s.virtualAddress = fileRead32(file, at + 12);
    const uint32_t rawSize = fileRead32(file, at + 16);
    const uint32_t rawOffset = fileRead32(file, at + 20);
    s.characteristics = fileRead32(file, at + 36);
    if (s.virtualAddress >= sizeOfImage) continue;  // debug data beyond the image is never mapped
    uint32_t copy = std::min({rawSize, s.virtualSize ? s.virtualSize : rawSize, sizeOfImage - s.virtualAddress});
    if (rawOffset > file.size()) copy = 0;
    copy = static_cast<uint32_t>(std::min<size_t>(copy, file.size() - rawOffset));
    std::copy_n(file.begin() + rawOffset, copy, pe.image.begin() + s.virtualAddress);
    pe.sectionList.push_back(s);
  }
  return pe;
}

void PeImage::check(uint32_t rva, uint32_t length) const {
  if (rva > image.size() || length > image.size() - rva) throw PeError(fileName + ": reference outside the image");
}

uint32_t PeImage::read32(uint32_t rva) const {
  check(rva, 4);
  uint32_t v;
  std::memcpy(&v, &image[rva], 4);
  return v;
}

void PeImage::write32(uint32_t rva, uint32_t value) {
  check(rva, 4);
  std::memcpy(&image[rva], &value, 4);
}

std::string PeImage::readString(uint32_t rva) const {
  check(rva, 1);
  const char* s = reinterpret_cast<const char*>(&image[rva]);
  const size_t n = strnlen(s, image.size() - rva);
  if (n == image.size() - rva) throw PeError(fileName + ": unterminated string");
  return std::string(s, n);
}

std::vector<PeImport> PeImage::imports() const {
  std::vector<PeImport> list;
  if (importDir == 0) return list;
  for (uint32_t desc = importDir;; desc += 20) {
    const uint32_t lookup = read32(desc);
    const uint32_t nameRva = read32(desc + 12);
    const uint32_t iat = read32(desc + 16);
    if (nameRva == 0 && iat == 0) break;
    const std::string dllName = readString(nameRva);
    // Old linkers leave the lookup table out; the address table then holds the names.
    const uint32_t table = lookup ? lookup : iat;
    for (uint32_t i = 0;; ++i) {
      const uint32_t entry = read32(table + 4 * i);
      if (entry == 0) break;
      PeImport imp;
      imp.dll = dllName;
      imp.iatRva = iat + 4 * i;
      if (entry & kOrdinalFlag) {
        imp.ordinal = static_cast<uint16_t>(entry & 0xffff);
      } else {
        imp.name = readString(entry + 2);
      }
      list.push_back(imp);
    }
  }
  return list;
}

std::optional<PeExport> PeImage::exportByOrdinal(uint32_t ordinal) const {
  if (exportDir == 0) return std::nullopt;
  const uint32_t base = read32(exportDir + 16);
  const uint32_t count = read32(exportDir + 20);
  const uint32_t functions = read32(exportDir + 28);
  if (ordinal < base || ordinal - base >= count) return std::nullopt;
  const uint32_t rva = read32(functions + 4 * (ordinal - base));
  if (rva == 0) return std::nullopt;
  PeExport e;
  if (rva >= exportDir && rva < exportDir + exportDirSize) {
    e.forwarder = readString(rva);
  } else {
    e.rva = rva;
  }
  return e;
}

std::optional<PeExport> PeImage::exportByName(const std::string& name) const {
  if (exportDir == 0) return std::nullopt;
  const uint32_t base = read32(exportDir + 16);
  const uint32_t numNames = read32(exportDir + 24);
  const uint32_t names = read32(exportDir + 32);
  const uint32_t ordinals = read32(exportDir + 36);
  for (uint32_t i = 0; i < numNames; ++i) {
    if (readString(read32(names + 4 * i)) != name) continue;
    check(ordinals + 2 * i, 2);
    const uint16_t index = static_cast<uint16_t>(image[ordinals + 2 * i] | (image[ordinals + 2 * i + 1] << 8));
    return exportByOrdinal(base + index);
  }
  return std::nullopt;
}

std::vector<std::string> PeImage::exportNames() const {
  std::vector<std::string> list;
  if (exportDir == 0) return list;
  const uint32_t numNames = read32(exportDir + 24);
  const uint32_t names = read32(exportDir + 32);
  for (uint32_t i = 0; i < numNames; ++i) list.push_back(readString(read32(names + 4 * i)));
  return list;
}

std::optional<PeTlsDirectory> PeImage::tls() const {
  if (tlsDir == 0) return std::nullopt;
  auto toRva = [&](uint32_t va) { return va ? va - imageBase : 0; };
  PeTlsDirectory t;
  t.templateStart = toRva(read32(tlsDir));
  t.templateEnd = toRva(read32(tlsDir + 4));
  t.indexRva = toRva(read32(tlsDir + 8));
  t.callbacksRva = toRva(read32(tlsDir + 12));
  t.zeroFill = read32(tlsDir + 16);
  return t;
}

std::optional<PeResource> PeImage::resource(uint32_t type, uint32_t id) const {
  return findResource(type, &id, nullptr);
}

std::optional<PeResource> PeImage::resource(uint32_t type, const std::string& name) const {
  return findResource(type, nullptr, &name);
}

std::optional<PeResource> PeImage::findResource(uint32_t type, const uint32_t* id, const std::string* name) const {
  if (resourceDir == 0) return std::nullopt;
  // Entry of a directory level matching a numeric id, a name, or (null, null) the first one.
  auto entryIn = [&](uint32_t dir, const uint32_t* wantId, const std::string* wantName) -> std::optional<uint32_t> {
    check(dir, 16);
    const uint32_t named = static_cast<uint32_t>(image[dir + 12] | (image[dir + 13] << 8));
    const uint32_t ids = static_cast<uint32_t>(image[dir + 14] | (image[dir + 15] << 8));
    for (uint32_t i = 0; i < named + ids; ++i) {
      const uint32_t entry = dir + 16 + 8 * i;
      const uint32_t nameField = read32(entry);
      const uint32_t target = read32(entry + 4);
      bool match = !wantId && !wantName;
      if (wantId && !(nameField & kResourceNamed)) match = nameField == *wantId;
      if (wantName && (nameField & kResourceNamed)) {
        const uint32_t at = resourceDir + (nameField & ~kResourceNamed);
        check(at, 2);
        const uint32_t length = static_cast<uint32_t>(image[at] | (image[at + 1] << 8));
        check(at + 2, 2 * length);
        std::string text;
        for (uint32_t c = 0; c < length; ++c) text += static_cast<char>(image[at + 2 + 2 * c]);
        match = equalNoCase(text, *wantName);
      }
      if (match) return target;
    }
    return std::nullopt;
  };
  auto typeEntry = entryIn(resourceDir, &type, nullptr);
  if (!typeEntry || !(*typeEntry & kResourceSubdirectory)) return std::nullopt;
  auto nameEntry = entryIn(resourceDir + (*typeEntry & ~kResourceSubdirectory), id, name);
  if (!nameEntry || !(*nameEntry & kResourceSubdirectory)) return std::nullopt;
  auto languageEntry = entryIn(resourceDir + (*nameEntry & ~kResourceSubdirectory), nullptr, nullptr);
  if (!languageEntry || (*languageEntry & kResourceSubdirectory)) return std::nullopt;
  const uint32_t data = resourceDir + *languageEntry;
  PeResource r{read32(data), read32(data + 4)};
  check(r.rva, r.size);
  return r;
}

void PeImage::relocate(uint32_t newBase) {
  if (newBase == imageBase) return;
  if (!hasRelocations()) throw PeError(fileName + " has no base relocations and cannot load away from its base");
  const uint32_t delta = newBase - imageBase;
  uint32_t at = relocDir;
  const uint32_t end = relocDir + relocDirSize;
  while (at + 8 <= end) {
    const uint32_t page = read32(at);
    const uint32_t blockSize = read32(at + 4);
    if (blockSize < 8) break;
    check(at, blockSize);
    for (uint32_t off = 8; off + 2 <= blockSize; off += 2) {
      const uint16_t item = static_cast<uint16_t>(image[at + off] | (image[at + off + 1] << 8));
      const uint16_t kind = item >> 12;
      const uint32_t target = page + (item & 0xfff);
      if (kind == kRelocAbsolute) continue;
      if (kind != kRelocHighLow) throw PeError(fileName + ": unsupported relocation kind " + std::to_string(kind));
      write32(target, read32(target) + delta);
    }
    at += blockSize;
  }
  imageBase = newBase;
}
