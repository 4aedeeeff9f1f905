// Copies of a real plug-in library with one header damaged the way a cut-off
// download or a hostile file would be: a loader that trusted them would fault
// inside dlopen or read outside what it mapped.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostile_test {

using Bytes = std::vector<uint8_t>;

inline Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Typed views into a 64-bit ELF image held in memory.
inline Elf64_Ehdr& header(Bytes& image) {
  return *reinterpret_cast<Elf64_Ehdr*>(image.data());
}

inline Elf64_Phdr& segment(Bytes& image, size_t i) {
  return reinterpret_cast<Elf64_Phdr*>(image.data() + header(image).e_phoff)[i];
}

inline Elf64_Phdr& firstOfType(Bytes& image, uint32_t type) {
  for (size_t i = 0; i < header(image).e_phnum; ++i) {
    if (segment(image, i).p_type == type) return segment(image, i);
  }
  throw std::runtime_error("no segment of type " + std::to_string(type));
}

// The loadable segment whose file bytes end last.
inline Elf64_Phdr& lastLoadable(Bytes& image) {
  Elf64_Phdr* last = nullptr;
  for (size_t i = 0; i < header(image).e_phnum; ++i) {
    Elf64_Phdr& s = segment(image, i);
    if (s.p_type == PT_LOAD && (!last || s.p_offset + s.p_filesz > last->p_offset + last->p_filesz)) last = &s;
  }
  if (!last) throw std::runtime_error("no loadable segment");
  return *last;
}

// The dynamic entry of a tag, found through the file offset of the dynamic
// section's loadable segment.
inline Elf64_Dyn& dynamicEntry(Bytes& image, int64_t tag) {
  const Elf64_Phdr& dynamic = firstOfType(image, PT_DYNAMIC);
  for (size_t i = 0; i < header(image).e_phnum; ++i) {
    const Elf64_Phdr& s = segment(image, i);
    if (s.p_type != PT_LOAD || dynamic.p_vaddr < s.p_vaddr || dynamic.p_vaddr >= s.p_vaddr + s.p_filesz) continue;
    auto* entries = reinterpret_cast<Elf64_Dyn*>(image.data() + s.p_offset + (dynamic.p_vaddr - s.p_vaddr));
    for (size_t e = 0; e < dynamic.p_filesz / sizeof(Elf64_Dyn) && entries[e].d_tag != DT_NULL; ++e) {
      if (entries[e].d_tag == tag) return entries[e];
    }
  }
  throw std::runtime_error("no dynamic entry " + std::to_string(tag));
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  const char* message;  // part of the refusal
};

// An offset past the end of the image that keeps a segment's offset and
// address congruent modulo any alignment a linker uses.
inline uint64_t pastTheEnd(const Bytes& image) {
  constexpr uint64_t kStep = 0x200000;
  return (image.size() / kStep + 1) * kStep;
}

inline std::vector<Damage> damages() {
  return {
      {"CutInsideLastSegment",
       [](Bytes& image) {
         const Elf64_Phdr& last = lastLoadable(image);
         image.resize(last.p_offset + last.p_filesz / 2);
       },
       "(cut short?)"},
      {"SegmentOffsetPastTheEnd",
       [](Bytes& image) {
         Elf64_Phdr& last = lastLoadable(image);
         last.p_offset += pastTheEnd(image);
       },
       "the file has"},
      {"SegmentFileSizeOverMemorySize",
       [](Bytes& image) {
         Elf64_Phdr& first = firstOfType(image, PT_LOAD);
         first.p_memsz = first.p_filesz / 2;
       },
       "bytes of memory"},
      {"ProgramHeadersPastTheEnd", [](Bytes& image) { header(image).e_phoff = pastTheEnd(image); },
       "the program header table"},
      {"ProgramHeadersAcrossTheEnd", [](Bytes& image) { header(image).e_phoff = image.size() - 8; },
       "lies outside the file"},
      {"DynamicSectionUnmapped", [](Bytes& image) { firstOfType(image, PT_DYNAMIC).p_vaddr = 0x7fff0000; },
       "the dynamic section"},
      {"StringTableUnmapped", [](Bytes& image) { dynamicEntry(image, DT_STRTAB).d_un.d_ptr = 0x7fff0000; },
       "DT_STRTAB names address 0x7fff0000"},
      {"NeededNamePastStringTable",
       [](Bytes& image) { dynamicEntry(image, DT_NEEDED).d_un.d_val = dynamicEntry(image, DT_STRSZ).d_un.d_val; },
       "-byte string table"},
      {"OtherMachine", [](Bytes& image) { header(image).e_machine = EM_AARCH64; }, "built for AArch64"},
      {"OtherWordSize", [](Bytes& image) { image[EI_CLASS] = ELFCLASS32; }, "a 32-bit library"},
      {"Executable", [](Bytes& image) { header(image).e_type = ET_EXEC; }, "not a shared object"},
      {"HeaderCutShort", [](Bytes& image) { image.resize(40); }, "the ELF header is cut short"},
      {"Empty", [](Bytes& image) { image.clear(); }, "not an ELF file"},
  };
}

}  // namespace hostile_test
