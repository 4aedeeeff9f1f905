/*
 * Holds a PE file as bytes, read from a path or taken from memory, and reads or writes
 * little-endian fields at file offsets so a test can change one field and save the result. The
 * lookups give file offsets of the PE and section headers, and RVAs of entries in the import,
 * export and resource tables. Each table walk turns RVAs into file offsets through offsetOf, which
 * finds the section whose raw data holds the address. Lookups build on each other: importEntry on
 * importDescriptor, exportSlot on exportOrdinalEntry, and resourceDataEntry on resourceEntry, two
 * levels deep. Anything not found, or out of bounds, throws std::runtime_error.
 */
#include "PeFileEditor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string lower(std::string s) {
  // Each char is passed as unsigned char, since std::tolower takes only values representable as
  // unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

PeFileEditor::PeFileEditor(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened throws rather than leaving the editor empty.
  if (!in) throw std::runtime_error("cannot open " + path);
  file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PeFileEditor::PeFileEditor(std::vector<uint8_t> bytes) : file(std::move(bytes)) {}

void PeFileEditor::save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The stream state is checked after writing, so a failure to open or a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

uint16_t PeFileEditor::read16(size_t offset) const {
  // Offsets whose field would end past the file throw instead of reading.
  if (offset + 2 > file.size()) throw std::runtime_error("read past the end of the file");
  return static_cast<uint16_t>(file[offset] | (file[offset + 1] << 8));
}

uint32_t PeFileEditor::read32(size_t offset) const {
  if (offset + 4 > file.size()) throw std::runtime_error("read past the end of the file");
  uint32_t v;
  std::memcpy(&v, &file[offset], 4);
  return v;
}

void PeFileEditor::write16(size_t offset, uint16_t value) {
  if (offset + 2 > file.size()) throw std::runtime_error("write past the end of the file");
  std::memcpy(&file[offset], &value, 2);
}

void PeFileEditor::write32(size_t offset, uint32_t value) {
  if (offset + 4 > file.size()) throw std::runtime_error("write past the end of the file");
  std::memcpy(&file[offset], &value, 4);
}

size_t PeFileEditor::peHeader() const {
  // The PE header's file offset is stored at 0x3c.
  return read32(0x3c);
}

size_t PeFileEditor::sectionHeader(int index) const {
  // SizeOfOptionalHeader is at COFF offset 16, and 40-byte section headers follow the optional
  // header. Index 2 lands 80 bytes after the optional header; an index equal to the section count
  // gives the end of the table.
  const size_t optionalSize = read16(coffHeader() + 16);
  return optionalHeader() + optionalSize + 40 * static_cast<size_t>(index);
}

size_t PeFileEditor::offsetOf(uint32_t rva) const {
  const int count = read16(coffHeader() + 2);
  for (int i = 0; i < count; ++i) {
    const size_t s = sectionHeader(i);
    const uint32_t address = read32(s + 12), rawSize = read32(s + 16), rawOffset = read32(s + 20);
    // Only the raw size counts, so an RVA in a section's zero-filled tail throws. Subtracting
    // before comparing keeps the test from overflowing. Example: a section at RVA 0x1000 with raw
    // offset 0x400 and raw size 0x200 maps RVA 0x1010 to 0x410.
    if (rva >= address && rva - address < rawSize) return rawOffset + (rva - address);
  }
  throw std::runtime_error("no section holds RVA " + std::to_string(rva) + " in the file");
}

std::string PeFileEditor::readRvaString(uint32_t rva) const {
  const size_t at = offsetOf(rva);
  // The string ends at the first NUL, or at the end of the file if there is none.
  const size_t end = std::find(file.begin() + static_cast<long>(at), file.end(), 0) - file.begin();
  return std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
}

uint32_t PeFileEditor::importDescriptor(const std::string& dll) const {
  // Descriptors are 20 bytes each, with the name RVA at +12; a zero name ends the list. Names are
  // compared case-insensitively.
  for (uint32_t desc = directoryRva(kImportDirectory); readRva32(desc + 12) != 0; desc += 20) {
    if (lower(readRvaString(readRva32(desc + 12))) == lower(dll)) return desc;
  }
  throw std::runtime_error("no import descriptor for " + dll);
}

uint32_t PeFileEditor::importEntry(const std::string& dll, const std::string& name, uint16_t ordinal) const {
  const uint32_t desc = importDescriptor(dll);
  // The descriptor's first word is the lookup table, made of 4-byte entries ending in 0. An empty
  // name selects by ordinal, using the high bit and the low 16 bits; otherwise the name is read
  // after the 2-byte hint.
  for (uint32_t entry = readRva32(desc);; entry += 4) {
    const uint32_t value = readRva32(entry);
    if (value == 0) break;
    const bool byOrdinal = (value & 0x80000000u) != 0;
    if (byOrdinal && name.empty() && (value & 0xffff) == ordinal) return entry;
    if (!byOrdinal && !name.empty() && readRvaString(value + 2) == name) return entry;
  }
  throw std::runtime_error("no import of " + (name.empty() ? "#" + std::to_string(ordinal) : name) + " from " + dll);
}

uint32_t PeFileEditor::exportOrdinalEntry(const std::string& name) const {
  const uint32_t dir = directoryRva(kExportDirectory);
  // At +24 is the name count, at +32 the name table and at +36 the table of 2-byte ordinals
  // parallel to the names. The RVA of the matching ordinal entry is returned.
  const uint32_t count = readRva32(dir + 24), names = readRva32(dir + 32), ordinals = readRva32(dir + 36);
  for (uint32_t i = 0; i < count; ++i) {
    if (readRvaString(readRva32(names + 4 * i)) == name) return ordinals + 2 * i;
  }
  throw std::runtime_error("no export named " + name);
}

uint32_t PeFileEditor::exportSlot(const std::string& name) const {
  const uint32_t dir = directoryRva(kExportDirectory);
  const uint16_t index = read16(offsetOf(exportOrdinalEntry(name)));
  // The ordinal entry indexes the function table at +28, which has 4 bytes per slot.
  return readRva32(dir + 28) + 4 * index;
}

uint32_t PeFileEditor::resourceEntry(uint32_t directoryRva, uint32_t id) const {
  // The directory header gives the named and id entry counts at +12 and +14. The 8-byte entries
  // start at +16 with the named ones first, so the id entries begin at index named.
  const uint32_t named = read16(offsetOf(directoryRva + 12)), ids = read16(offsetOf(directoryRva + 14));
  for (uint32_t i = named; i < named + ids; ++i) {
    const uint32_t entry = directoryRva + 16 + 8 * i;
    if (readRva32(entry) == id) return entry;
  }
  throw std::runtime_error("no resource entry " + std::to_string(id));
}

uint32_t PeFileEditor::resourceTypeEntry(uint32_t type) const {
  return resourceEntry(directoryRva(kResourceDirectory), type);
}

uint32_t PeFileEditor::resourceDataEntry(uint32_t type, uint32_t id) const {
  const uint32_t root = directoryRva(kResourceDirectory);
  const uint32_t names = root + (readRva32(resourceTypeEntry(type) + 4) & 0x7fffffffu);
  // The high bit of each offset marks a subdirectory and is masked off, and offsets count from the
  // resource root. The data-entry offset is read from the first entry after the language
  // directory's 16-byte header.
  const uint32_t languages = root + (readRva32(resourceEntry(names, id) + 4) & 0x7fffffffu);
  // The first language.
  return root + readRva32(languages + 16 + 4);
}
