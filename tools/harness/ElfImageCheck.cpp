/*
 * Checks that a file is an ELF shared object this program could load. problemWith reads the
 * identification bytes and compares class and byte order with the running program. Only then does
 * ImageHeaders read the ELF and program headers as native structures, because their layout depends
 * on both. check then goes through the program header table, the loadable segments, thread-local
 * data and the dynamic section in that order, returning the first problem as text or an empty
 * string.
 */
#include "ElfImageCheck.h"

#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <type_traits>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#else
constexpr unsigned kMachine = EM_NONE;  // a machine this check does not know: not compared
#endif

// The class and byte order the running program was built with, which a library must share.
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// No real library has more; a table of more entries is a damaged header.
constexpr uint64_t kMaxProgramHeaders = 4096;
constexpr uint64_t kMaxDynamicEntries = 65536;

struct Elf64 {
  using Ehdr = Elf64_Ehdr;
  using Phdr = Elf64_Phdr;
  using Dyn = Elf64_Dyn;
};

struct Elf32 {
  using Ehdr = Elf32_Ehdr;
  using Phdr = Elf32_Phdr;
  using Dyn = Elf32_Dyn;
};

using ElfNative = std::conditional_t<sizeof(void*) == 8, Elf64, Elf32>;

std::string machineName(unsigned machine) {
  switch (machine) {
    case EM_386:
      return "i386";
    case EM_X86_64:
      return "x86-64";
    case EM_ARM:
      return "ARM";
    case EM_AARCH64:
      return "AArch64";
    default:
      return "machine " + std::to_string(machine);
  }
}

std::string number(uint64_t value) {
  return std::to_string(value);
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// [offset, offset + size) lies inside [0, total), without overflow.
bool fits(uint64_t offset, uint64_t size, uint64_t total) {
  // Written as size <= total - offset so that nothing is added and nothing can wrap: offset 10,
  // size 5, total 12 gives 5 <= 2, which is false.
  return offset <= total && size <= total - offset;
}

bool readAt(std::ifstream& in, uint64_t offset, void* out, size_t size) {
  // clear resets the end-of-file and failure flags an earlier short read may have left, without
  // which the seek and read would do nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  return static_cast<size_t>(in.gcount()) == size;
}

template <typename Types>
class ImageHeaders {
 public:
  using Ehdr = typename Types::Ehdr;
  using Phdr = typename Types::Phdr;
  using Dyn = typename Types::Dyn;

  ImageHeaders(std::ifstream& file, uint64_t fileSize) : in(file), size(fileSize) {}

  std::string check() {
    Ehdr header{};
    if (!readAt(in, 0, &header, sizeof(header))) return "the ELF header is cut short";
    if (header.e_type != ET_DYN) return "ELF type " + number(header.e_type) + ", not a shared object";
    if (kMachine != EM_NONE && header.e_machine != kMachine) {
      return "built for " + machineName(header.e_machine) + ", this program runs on " + machineName(kMachine);
    }
    // Entries are read straight into Phdr structs below, so their size must match the native one.
    if (header.e_phentsize != sizeof(Phdr)) {
      return "program headers of " + number(header.e_phentsize) + " bytes (" + number(sizeof(Phdr)) + " expected)";
    }
    if (header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders) {
      return "a program header table of " + number(header.e_phnum) + " entries";
    }
    const uint64_t tableBytes = uint64_t{header.e_phnum} * sizeof(Phdr);
    if (!fits(header.e_phoff, tableBytes, size)) {
      return "the program header table (bytes " + number(header.e_phoff) + " to " +
             number(header.e_phoff + tableBytes) + ") lies outside the file of " + number(size) + " bytes";
    }
    segments.resize(header.e_phnum);
    if (!readAt(in, header.e_phoff, segments.data(), tableBytes)) return "the program header table cannot be read";

    for (size_t i = 0; i < segments.size(); ++i) {
      if (std::string problem = checkLoadable(i, segments[i]); !problem.empty()) return problem;
    }
    // All loadable segments have passed checkLoadable by now, which the lookups below depend on.
    if (loadCount == 0) return "no loadable segment";
    for (size_t i = 0; i < segments.size(); ++i) {
      const Phdr& segment = segments[i];
      // Only the TLS segment's file bytes must fit, and they may lie anywhere in a loadable
      // segment's memory, not just in its file part.
      if (segment.p_type == PT_TLS && !mapped(segment.p_vaddr, segment.p_filesz, false)) {
        return "the thread-local data (address " + hex(segment.p_vaddr) + ") lies outside every loadable segment";
      }
    }
    for (size_t i = 0; i < segments.size(); ++i) {
      if (segments[i].p_type != PT_DYNAMIC) continue;
      if (std::string problem = checkDynamic(segments[i]); !problem.empty()) return problem;
    }
    return {};
  }

 private:
  std::string checkLoadable(size_t i, const Phdr& segment) {
    if (segment.p_type != PT_LOAD) return {};
    ++loadCount;
    const std::string name = "loadable segment " + number(i);
    if (!fits(segment.p_offset, segment.p_filesz, size)) {
      return name + " needs file bytes " + number(segment.p_offset) + " to " +
             number(uint64_t{segment.p_offset} + segment.p_filesz) + ", the file has " + number(size) + " (cut short?)";
    }
    if (segment.p_filesz > segment.p_memsz) {
      return name + " holds " + number(segment.p_filesz) + " file bytes in " + number(segment.p_memsz) +
             " bytes of memory";
    }
    // The limit is UINT64_MAX for a 64-bit program and 0xFFFFFFFF for a 32-bit one. In a 32-bit
    // program, vaddr 0xFFFFF000 with memsz 0x2000 needs 0x2000 <= 0xFFF and is refused.
    if (!fits(segment.p_vaddr, segment.p_memsz, UINT64_MAX >> (kClass == ELFCLASS64 ? 0 : 32))) {
      return name + " runs past the end of the address space";
    }
    return {};
  }

  // The loadable segment whose memory holds [address, address + bytes), or
  // null; fileBacked asks for bytes that come from the file.
  const Phdr* mapped(uint64_t address, uint64_t bytes, bool fileBacked) const {
    for (const Phdr& segment : segments) {
      // Segments starting above the address are skipped so that the subtraction below cannot wrap;
      // the first segment that holds the whole range wins.
      if (segment.p_type != PT_LOAD || address < segment.p_vaddr) continue;
      const uint64_t limit = fileBacked ? segment.p_filesz : segment.p_memsz;
      // With bytes 0, this checks only that the address lies within the segment or at its very
      // end.
      if (fits(address - segment.p_vaddr, bytes, limit)) return &segment;
    }
    return nullptr;
  }

  std::string checkDynamic(const Phdr& dynamic) {
    // The dynamic section is read from the file, so it is looked for within a segment's file
    // bytes.
    const Phdr* home = mapped(dynamic.p_vaddr, dynamic.p_filesz, true);
    if (!home) {
      return "the dynamic section (address " + hex(dynamic.p_vaddr) + ", " + number(dynamic.p_filesz) +
             " bytes) lies outside every loadable segment";
    }
    const uint64_t count = dynamic.p_filesz / sizeof(Dyn);
    if (count > kMaxDynamicEntries) return "a dynamic section of " + number(count) + " entries";
    std::vector<Dyn> entries(count);
    // The section's file offset follows from its distance into its segment. That distance plus the
    // section's size lies within the segment's file bytes, which checkLoadable placed inside the
    // file, so the read stays inside the file.
    const uint64_t offset = home->p_offset + (dynamic.p_vaddr - home->p_vaddr);
    if (count > 0 && !readAt(in, offset, entries.data(), count * sizeof(Dyn))) {
      return "the dynamic section cannot be read";
    }
    size_t end = 0;
    while (end < entries.size() && entries[end].d_tag != DT_NULL) ++end;
    // A DT_NULL entry must end the list; what follows it is dropped so that no lookup below sees
    // it.
    if (end == entries.size()) return "the dynamic section has no end marker";
    entries.resize(end);

    auto valueOf = [&entries](int64_t tag, uint64_t& value) {
      for (const Dyn& entry : entries) {
        if (entry.d_tag == tag) {
          value = entry.d_un.d_val;
          return true;
        }
      }
      return false;
    };
    // Tables the loader reads through their address, with the entry that
    // gives their size where there is one.
    struct Table {
      int64_t tag;
      int64_t sizeTag;
      const char* name;
    };
    static constexpr Table kTables[] = {
        {DT_STRTAB, DT_STRSZ, "DT_STRTAB"},
        {DT_SYMTAB, DT_NULL, "DT_SYMTAB"},
        {DT_HASH, DT_NULL, "DT_HASH"},
        {DT_GNU_HASH, DT_NULL, "DT_GNU_HASH"},
        {DT_RELA, DT_RELASZ, "DT_RELA"},
        {DT_REL, DT_RELSZ, "DT_REL"},
        {DT_JMPREL, DT_PLTRELSZ, "DT_JMPREL"},
#ifdef DT_RELR
        {DT_RELR, DT_RELRSZ, "DT_RELR"},
#endif
        {DT_INIT, DT_NULL, "DT_INIT"},
        {DT_FINI, DT_NULL, "DT_FINI"},
        {DT_INIT_ARRAY, DT_INIT_ARRAYSZ, "DT_INIT_ARRAY"},
        {DT_FINI_ARRAY, DT_FINI_ARRAYSZ, "DT_FINI_ARRAY"},
        {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ, "DT_PREINIT_ARRAY"},
        {DT_PLTGOT, DT_NULL, "DT_PLTGOT"},
        {DT_VERSYM, DT_NULL, "DT_VERSYM"},
        {DT_VERDEF, DT_NULL, "DT_VERDEF"},
        {DT_VERNEED, DT_NULL, "DT_VERNEED"},
    };
    for (const Table& table : kTables) {
      uint64_t address = 0;
      uint64_t bytes = 0;
      if (!valueOf(table.tag, address)) continue;
      // A table with no size tag, or whose size entry is absent, is checked with 0 bytes, that is
      // by its start address only.
      if (table.sizeTag != DT_NULL) valueOf(table.sizeTag, bytes);
      if (!mapped(address, bytes, false)) {
        return std::string("the dynamic entry ") + table.name + " names address " + hex(address) + " (" +
               number(bytes) + " bytes), outside every loadable segment";
      }
    }
    uint64_t stringBytes = 0;
    if (valueOf(DT_STRSZ, stringBytes)) {
      for (const Dyn& entry : entries) {
        const bool isName = entry.d_tag == DT_NEEDED || entry.d_tag == DT_SONAME || entry.d_tag == DT_RPATH ||
                            entry.d_tag == DT_RUNPATH;
        // Each name is an offset into the string table and must be below DT_STRSZ: with a DT_STRSZ
        // of 100, an offset of 100 is refused. Without a DT_STRSZ entry, these offsets go
        // unchecked.
        if (isName && entry.d_un.d_val >= stringBytes) {
          return "a dynamic entry names string " + number(entry.d_un.d_val) + " of a " + number(stringBytes) +
                 "-byte string table";
        }
      }
    }
    return {};
  }

  std::ifstream& in;
  uint64_t size;
  std::vector<Phdr> segments;
  int loadCount = 0;
};

}  // namespace

std::string ElfImageCheck::problemWith(const std::string& path) {
  // Opening at the end makes tellg give the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "the file cannot be read";
  const std::streamoff end = in.tellg();
  if (end < 0) return "the file cannot be read";
  const auto size = static_cast<uint64_t>(end);

  unsigned char ident[EI_NIDENT] = {};
  if (!readAt(in, 0, ident, sizeof(ident))) {
    // A file shorter than the identification bytes may still begin with "MZ", which the short read
    // has already put into ident.
    return size >= 2 && ident[0] == 'M' && ident[1] == 'Z' ? "a Windows library, not an ELF file" : "not an ELF file";
  }
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return ident[0] == 'M' && ident[1] == 'Z' ? "a Windows library, not an ELF file" : "not an ELF file";
  }
  if (ident[EI_CLASS] != kClass) {
    const bool wide = ident[EI_CLASS] == ELFCLASS64;
    if (!wide && ident[EI_CLASS] != ELFCLASS32) return "an ELF file of unknown class " + number(ident[EI_CLASS]);
    return std::string("a ") + (wide ? "64" : "32") + "-bit library, this program is " +
           (kClass == ELFCLASS64 ? "64" : "32") + "-bit";
  }
  // Headers are read as raw native structs, so a file of the other byte order cannot be checked
  // further.
  if (ident[EI_DATA] != kData) return "an ELF file of the other byte order";
  // The class matched kClass, so ElfNative has the same word size as the file.
  return ImageHeaders<ElfNative>(in, size).check();
}
