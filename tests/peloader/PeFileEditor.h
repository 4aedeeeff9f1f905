// A DLL file's bytes, with the edits the hostile-DLL tests make: fields of
// the headers, the section table and the directories, found the way a
// loader finds them, and values at an RVA written where the file holds
// them. Any field that is not where it should be fails the test's setup
// with std::runtime_error: the edits are made to good files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PeFileEditor {
 public:
  static constexpr int kExportDirectory = 0;
  static constexpr int kImportDirectory = 1;
  static constexpr int kResourceDirectory = 2;
  static constexpr int kRelocationDirectory = 5;
  static constexpr int kTlsDirectory = 9;

  explicit PeFileEditor(const std::string& path);
  explicit PeFileEditor(std::vector<uint8_t> bytes);

  std::vector<uint8_t>& bytes() { return file; }
  void save(const std::string& path) const;

  uint16_t read16(size_t offset) const;
  uint32_t read32(size_t offset) const;
  void write16(size_t offset, uint16_t value);
  void write32(size_t offset, uint32_t value);

  // File offsets of the headers' parts and of fields in them.
  size_t peHeader() const;  // the "PE\0\0" signature
  size_t coffHeader() const { return peHeader() + 4; }
  size_t optionalHeader() const { return peHeader() + 24; }
  size_t sectionHeader(int index) const;
  size_t directoryEntry(int index) const { return optionalHeader() + 96 + 8 * static_cast<size_t>(index); }

  uint32_t imageBase() const { return read32(optionalHeader() + 28); }
  uint32_t sizeOfImage() const { return read32(optionalHeader() + 56); }
  uint32_t directoryRva(int index) const { return read32(directoryEntry(index)); }

  // The file offset that holds the byte at rva (inside some section's data).
  size_t offsetOf(uint32_t rva) const;
  uint32_t readRva32(uint32_t rva) const { return read32(offsetOf(rva)); }
  void writeRva32(uint32_t rva, uint32_t value) { write32(offsetOf(rva), value); }
  std::string readRvaString(uint32_t rva) const;

  // The RVA of the import descriptor naming dll (case-insensitive).
  uint32_t importDescriptor(const std::string& dll) const;
  // The RVA of the lookup table entry importing name, or ordinal when name is empty.
  uint32_t importEntry(const std::string& dll, const std::string& name, uint16_t ordinal = 0) const;
  // The RVA of the export address table slot of the export called name.
  uint32_t exportSlot(const std::string& name) const;
  // The RVA of the ordinal table entry of the export called name.
  uint32_t exportOrdinalEntry(const std::string& name) const;
  // RVAs of the resource directory entry for a type (at the top level),
  // and of the data entry of the resource of that type and numeric id.
  uint32_t resourceTypeEntry(uint32_t type) const;
  uint32_t resourceDataEntry(uint32_t type, uint32_t id) const;

 private:
  uint32_t resourceEntry(uint32_t directoryRva, uint32_t id) const;

  std::vector<uint8_t> file;
};
