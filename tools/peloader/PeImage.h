// A PE32 (32-bit x86) image read from a file and laid out as the loader maps
// it: headers and sections at their relative virtual addresses in one flat
// buffer of SizeOfImage bytes. Every directory (imports, exports, base
// relocations, thread storage, resources) is read from that buffer by RVA.
//
// The file may be damaged or made to mislead: every offset, RVA, size and
// count it holds is checked against the file or the image before it is
// used, and one that does not fit ends the reading with a PeError naming
// it. Nothing is read outside the two buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PeSection {
  std::string name;
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t characteristics = 0;
};

// One imported function: by name, or by ordinal when name is empty.
struct PeImport {
  std::string dll;
  std::string name;
  uint16_t ordinal = 0;
  // Where the bound address goes (the import address table entry).
  uint32_t iatRva = 0;
};

// The thread storage directory, with its addresses turned into RVAs.
struct PeTlsDirectory {
  uint32_t templateStart = 0;
  uint32_t templateEnd = 0;
  uint32_t indexRva = 0;
  uint32_t callbacksRva = 0;
  uint32_t zeroFill = 0;
};

// An export: the RVA of the function or data, or the forwarder text
// ("OTHER.name") when the export is forwarded to another library.
struct PeExport {
  uint32_t rva = 0;
  std::string forwarder;
};

struct PeResource {
  uint32_t rva = 0;
  uint32_t size = 0;
};

class PeImage {
 public:
  // The end of a 32-bit process's user address space, which every image
  // must fit below; and the largest image the loader takes.
  static constexpr uint64_t kAddressSpaceEnd = 0x80000000ull;
  static constexpr uint32_t kMaxImageSize = 256u << 20;
  // Where images may start: Windows maps them on 64 KiB boundaries.
  static constexpr uint32_t kBaseAlignment = 0x10000;

  // Reads and checks the file; throws PeError when it is not a PE32 x86
  // image or when its headers or section table do not fit.
  static PeImage fromFile(const std::string& path);
  static PeImage fromBytes(const std::vector<uint8_t>& file, const std::string& name);

  const std::string& name() const { return fileName; }
  uint32_t preferredBase() const { return imageBase; }
  uint32_t size() const { return static_cast<uint32_t>(image.size()); }
  uint32_t entryPointRva() const { return entryRva; }
  bool isDll() const { return dll; }
  bool hasRelocations() const { return relocDirSize != 0 && !relocsStripped; }
  const std::vector<PeSection>& sections() const { return sectionList; }

  // The mapped bytes (after relocate()/bind writes, the bytes to copy into
  // the address space).
  const std::vector<uint8_t>& bytes() const { return image; }
  // Whether length bytes at rva lie inside the image (no overflow).
  bool contains(uint64_t rva, uint64_t length) const { return rva <= image.size() && length <= image.size() - rva; }
  uint32_t read32(uint32_t rva) const;
  void write32(uint32_t rva, uint32_t value);
  // Text up to its zero, which must lie inside the image.
  std::string readString(uint64_t rva) const;

  // Every import; throws PeError for a descriptor, table or name outside
  // the image and for a malformed ordinal.
  std::vector<PeImport> imports() const;
  std::optional<PeExport> exportByName(const std::string& name) const;
  std::optional<PeExport> exportByOrdinal(uint32_t ordinal) const;
  std::vector<std::string> exportNames() const;
  // The thread storage directory; throws PeError when one of its addresses
  // lies outside the image (or the template ends before it starts).
  std::optional<PeTlsDirectory> tls() const;
  // The resource of a numeric type and id (first language found).
  std::optional<PeResource> resource(uint32_t type, uint32_t id) const;
  // The same with a named resource (names compare without regard to case).
  std::optional<PeResource> resource(uint32_t type, const std::string& name) const;

  // Applies the base relocations for a load at newBase. Throws PeError when
  // the image cannot move (relocations stripped) or holds a relocation kind
  // other than the 32-bit one.
  void relocate(uint32_t newBase);

 private:
  // The export directory's tables, checked to lie inside the image.
  struct ExportTables {
    uint32_t base = 0;
    uint32_t functionCount = 0;
    uint32_t nameCount = 0;
    uint32_t functions = 0;
    uint32_t names = 0;
    uint32_t ordinals = 0;
  };

  PeImage() = default;
  void check(uint64_t rva, uint64_t length, const char* what) const;
  uint16_t read16(uint64_t rva) const;
  std::optional<ExportTables> exportTables() const;
  std::optional<PeExport> exportAt(const ExportTables& tables, uint32_t index) const;
  std::optional<PeResource> findResource(uint32_t type, const uint32_t* id, const std::string* name) const;

  std::string fileName;
  std::vector<uint8_t> image;
  std::vector<PeSection> sectionList;
  uint32_t imageBase = 0;
  uint32_t entryRva = 0;
  bool dll = false;
  bool relocsStripped = false;
  uint32_t exportDir = 0, exportDirSize = 0;
  uint32_t importDir = 0, importDirSize = 0;
  uint32_t resourceDir = 0, resourceDirSize = 0;
  uint32_t relocDir = 0, relocDirSize = 0;
  uint32_t tlsDir = 0, tlsDirSize = 0;
};
