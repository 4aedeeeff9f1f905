/*
 * Loads PE32 DLLs into the emulated machine and binds their imports, either to the libraries the
 * ApiTable provides or to other loaded DLLs. It also sets up each DLL's static thread storage and
 * runs its TLS callbacks and DllMain. Every module is a LoadedModule owned by `modules`. The host
 * program and provided libraries appear there as one-page synthetic headers marked system, and
 * unload never releases them. Loading an already loaded DLL raises its reference count and unload
 * lowers it. release detaches the module, frees its thread storage, unmaps and erases it, and then
 * unloads each dependency it recorded. A failure in mapImage releases the partly loaded module and
 * rethrows the first error.
 */
#include "PeLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "Kernel32Api.h"
#include "MsvcrtApi.h"
#include "PeError.h"
#include "WindowsUiApi.h"

namespace {

// Reason codes passed as the second argument to DllMain and to TLS callbacks.
constexpr uint32_t kDllProcessDetach = 0;
constexpr uint32_t kDllProcessAttach = 1;
constexpr uint32_t kHostBase = 0x00400000;
// Where the search for free space starts when a DLL's preferred range is taken.
constexpr uint32_t kRelocatedSearchStart = 0x10000000;
constexpr uint32_t kSystemSearchStart = 0x70000000;
// Per-module limit on thread storage (template plus zero fill).
constexpr uint64_t kMaxThreadStorage = 16u << 20;

// Pads to 8 digits, unlike the helper in PeImage.cpp.
std::string hex(uint64_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << std::setw(8) << std::setfill('0') << v;
  return s.str();
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "kernel32" and "KERNEL32.DLL" name the same library.
std::string moduleKey(const std::string& name) {
  // Directories are dropped and the rest lowercased: "C:\x\KERNEL32.DLL" becomes "kernel32.dll". A
  // name that already has a dot keeps its extension.
  std::string k = lower(name.substr(name.find_last_of("/\\") + 1));
  if (k.find('.') == std::string::npos) k += ".dll";
  return k;
}

// "name", or "#ordinal" for an import by ordinal.
std::string importLabel(const PeImport& import) {
  if (!import.name.empty()) return import.name;
  std::string label = "#";
  label += std::to_string(import.ordinal);
  return label;
}

}  // namespace

PeLoader::PeLoader()
    : cpu(std::make_unique<X86Machine>()),
      table(std::make_unique<ApiTable>(*cpu)),
      tlsIndexUsed(X86Machine::kStaticTlsModules, false) {
  kernel = std::make_unique<Kernel32Api>(*table, *cpu, *this);
  crt = std::make_unique<MsvcrtApi>(*table, *cpu);
  ui = std::make_unique<WindowsUiApi>(*table, *cpu, *this);
  // The host pseudo-module is system with one reference, so unload never frees it. Its size
  // matches the one page mapSynthetic maps.
  hostBase = mapSynthetic("host.exe", kHostBase);
  auto host = std::make_unique<LoadedModule>();
  host->name = "host.exe";
  host->base = hostBase;
  host->size = 0x1000;
  host->system = true;
  host->references = 1;
  modules.push_back(std::move(host));
}

PeLoader::~PeLoader() {
  // Users before the libraries they import from: each round detaches a
  // module that no other module depends on (the last one, when a cycle
  // leaves none).
  for (;;) {
    LoadedModule* next = nullptr;
    for (const auto& m : modules) {
      if (m->system) continue;
      const bool needed = std::any_of(modules.begin(), modules.end(), [&](const auto& other) {
        return std::find(other->dependencies.begin(), other->dependencies.end(), m.get()) != other->dependencies.end();
      });
      // next ends up as the last unneeded module. Failing that, it is the first needed one. With A
      // importing B, A is picked, so B is detached only after its user.
      if (!needed || !next) next = m.get();
    }
    if (!next) break;
    try {
      // release also unloads the module's dependencies, so one round can free several modules.
      release(*next, true);
    } catch (const std::exception&) {
      // The process ends anyway; a failing detach call changes nothing now.
    }
  }
}

// A page holding a minimal PE32 header, so that a module handle of the
// host program or of a system library points at real memory.
uint32_t PeLoader::mapSynthetic(const std::string& name, uint32_t from) {
  // The requested address is used when free; otherwise findFree searches from it. Zero means no
  // room.
  const uint32_t base = cpu->isFree(from, 0x1000) ? from : cpu->findFree(0x1000, from);
  if (!base) throw PeError("no room for the module " + name);
  cpu->map(base, 0x1000, name);
  // The DLL flag in the header depends on a ".dll" suffix in any case.
  const bool dll = name.size() > 4 && lower(name.substr(name.size() - 4)) == ".dll";
  cpu->write(base, "MZ", 2);
  cpu->write32(base + 0x3c, 0x40);
  cpu->write32(base + 0x40, 0x00004550);                                       // "PE\0\0"
  cpu->write32(base + 0x44, 0x014c);                                           // i386, no sections
  cpu->write32(base + 0x54, 0x00e00000u | (dll ? 0x21020000u : 0x01020000u));  // optional header size, flags
  cpu->write32(base + 0x58, 0x010b);                                           // PE32
  cpu->write32(base + 0x74, base);                                             // ImageBase
  cpu->write32(base + 0x78, 0x1000);                                           // SectionAlignment
  cpu->write32(base + 0x7c, 0x200);                                            // FileAlignment
  cpu->write32(base + 0x90, 0x1000);                                           // SizeOfImage
  cpu->write32(base + 0x94, 0x200);                                            // SizeOfHeaders
  cpu->write32(base + 0x9c, 2);                                                // Windows GUI subsystem
  cpu->write32(base + 0xb4, 16);                                               // NumberOfRvaAndSizes
  return base;
}

LoadedModule* PeLoader::findModule(const std::string& name) {
  const std::string key = moduleKey(name);
  for (const auto& m : modules) {
    // Matches the key against each stored name in lowercase; the host appears here as "host.exe".
    if (lower(m->name) == key) return m.get();
  }
  // Neither loaded nor provided by the ApiTable: the caller decides what to do.
  if (!table->hasLibrary(key)) return nullptr;
  auto system = std::make_unique<LoadedModule>();
  system->name = key;
  system->system = true;
  system->references = 1;
  // A provided library gets its synthetic page on its first lookup and is found in `modules`
  // afterwards, so it keeps one handle.
  system->base = mapSynthetic(key, kSystemSearchStart);
  system->size = 0x1000;
  modules.push_back(std::move(system));
  return modules.back().get();
}

LoadedModule* PeLoader::moduleAt(uint32_t handle) {
  for (const auto& m : modules) {
    // A module handle is the base address.
    if (m->base == handle) return m.get();
  }
  return nullptr;
}

LoadedModule& PeLoader::load(const std::string& path, uint32_t base) {
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  // A loaded non-system module with the same file name is reused, even when it came from a
  // different path.
  if (LoadedModule* existing = findModule(name); existing && !existing->system) {
    ++existing->references;
    return *existing;
  }
  // The absolute path is kept so that bindImport can search the module's folder for its
  // dependencies.
  return mapImage(PeImage::fromFile(path), name, std::filesystem::absolute(path).lexically_normal().string(), base,
                  true);
}

LoadedModule& PeLoader::loadFromMemory(const std::vector<uint8_t>& file, const std::string& name, uint32_t base,
                                       bool start) {
  if (LoadedModule* existing = findModule(name); existing && !existing->system) {
    ++existing->references;
    return *existing;
  }
  // With no path, dependencies that are not provided cannot be searched for and must already be
  // loaded.
  return mapImage(PeImage::fromBytes(file, name), name, "", base, start);
}

LoadedModule& PeLoader::mapImage(PeImage image, const std::string& name, const std::string& path, uint32_t base,
                                 bool start) {
  if (!image.isDll()) throw PeError(name + " is not a DLL");
  if (base % PeImage::kBaseAlignment != 0)
    throw PeError(name + " cannot load at " + hex(base) + ": not a 64 KiB boundary");
  // Base 0 means the preferred base. A requested base never falls back to another address.
  uint32_t target = base ? base : image.preferredBase();
  if (!cpu->isFree(target, image.size())) {
    if (base) throw PeError(name + " cannot load at the requested base: the range is taken");
    if (!image.hasRelocations()) {
      throw PeError(name + " cannot load: its range " + hex(target) + " to " + hex(uint64_t{target} + image.size()) +
                    " is taken and it has no base relocations to move elsewhere");
    }
    // Only an image with relocations can move; it goes to the first free range from
    // kRelocatedSearchStart.
    target = cpu->findFree(image.size(), kRelocatedSearchStart);
    if (!target) throw PeError("no room for " + name + " in the emulated address space");
  }
  // A no-op when the target equals the preferred base.
  image.relocate(target);

  auto owned = std::make_unique<LoadedModule>();
  LoadedModule& m = *owned;
  m.name = name;
  m.path = path;
  m.base = target;
  m.size = image.size();
  m.references = 1;
  m.image = std::move(image);
  // Mapped and registered before binding. The catch below can then release it, and an import cycle
  // back to this DLL finds it through findModule.
  cpu->map(target, m.size, name);
  modules.push_back(std::move(owned));
  try {
    m.imports = m.image->imports();
    // The bound addresses go into the image buffer first, so the single write below copies them
    // into emulated memory too.
    for (const PeImport& imp : m.imports) m.image->write32(imp.iatRva, bindImport(m, imp));
    cpu->write(target, m.image->bytes().data(), m.size);
    // Thread storage comes before start-up, so TLS callbacks and DllMain find their index and
    // block in place.
    setUpThreadStorage(m);
    if (start) startModule(m);
  } catch (...) {
    try {
      // Without detach, since this DllMain has not attached. Dependencies bound so far are still
      // unloaded.
      release(m, false);
    } catch (const PeError&) {
      // The first error is the one worth reporting.
    }
    throw;
  }
  return m;
}

uint32_t PeLoader::bindImport(LoadedModule& module, const PeImport& import) {
  const std::string what = importLabel(import);
  // A provided library takes precedence over a DLL file of the same name.
  if (table->hasLibrary(import.dll)) {
    return import.name.empty() ? table->resolve(import.dll, import.ordinal) : table->resolve(import.dll, import.name);
  }
  LoadedModule* dependency = findModule(import.dll);
  // A library importing from itself depends on nothing more.
  const bool counted = dependency == &module ||
                       (dependency && std::find(module.dependencies.begin(), module.dependencies.end(), dependency) !=
                                          module.dependencies.end());
  if (!dependency) {
    // Dependencies are looked for next to the importing library.
    std::string found;
    if (!module.path.empty()) {
      const std::filesystem::path folder = std::filesystem::path(module.path).parent_path();
      std::error_code ec;
      // Errors go to ec, so a missing folder gives no entries instead of throwing. The last
      // matching file name wins.
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (lower(entry.path().filename().string()) == moduleKey(import.dll)) found = entry.path().string();
      }
    }
    if (found.empty()) {
      throw PeError(module.name + " imports from " + import.dll +
                    ", which the loader does not provide and which is not next to it");
    }
    // load sets or raises the reference count itself, so no extra increment is made here.
    dependency = &load(found);
    module.dependencies.push_back(dependency);
  } else if (!counted) {
    // Each importer counts a dependency once; its later imports from the same DLL find it in
    // dependencies and skip this.
    ++dependency->references;
    module.dependencies.push_back(dependency);
  }
  const uint32_t address =
      import.name.empty() ? exportAddress(*dependency, import.ordinal) : exportAddress(*dependency, import.name);
  // An address of 0 means the export was not found.
  if (!address) throw PeError(module.name + " imports " + what + " from " + dependency->name + ", which lacks it");
  return address;
}

uint32_t PeLoader::exportAddress(const LoadedModule& module, const std::string& name) {
  return resolveExport(module, &name, 0, 0);
}

uint32_t PeLoader::exportAddress(const LoadedModule& module, uint16_t ordinal) {
  return resolveExport(module, nullptr, ordinal, 0);
}

uint32_t PeLoader::resolveExport(const LoadedModule& module, const std::string* name, uint16_t ordinal, int depth) {
  if (module.system) {
    // A system module is resolved through the ApiTable under its stored key; 0 if absent.
    if (!table->hasLibrary(module.name)) return 0;
    return name ? table->resolve(module.name, *name) : table->resolve(module.name, ordinal);
  }
  auto e = name ? module.image->exportByName(*name) : module.image->exportByOrdinal(ordinal);
  if (!e) return 0;
  // depth counts forwarding hops across calls so that resolveForwarder can stop loops.
  return e->forwarder.empty() ? module.base + e->rva : resolveForwarder(e->forwarder, module.name, depth + 1);
}

uint32_t PeLoader::resolveForwarder(const std::string& forwarder, const std::string& user, int depth) {
  constexpr int kMaxForwarding = 8;
  // Split at the last dot: "OTHER.Name" gives "OTHER.dll" and "Name". The target must already be
  // loaded or provided, since forwarding loads nothing.
  const size_t dot = forwarder.rfind('.');
  if (dot == std::string::npos || dot == 0) throw PeError(user + " has a broken forwarded export " + forwarder);
  if (depth > kMaxForwarding) throw PeError(user + " forwards an export in a loop (" + forwarder + ")");
  const std::string dll = forwarder.substr(0, dot) + ".dll";
  const std::string name = forwarder.substr(dot + 1);
  LoadedModule* target = findModule(dll);
  if (!target) throw PeError(user + " forwards an export to " + dll + ", which is not loaded");
  if (name.empty() || name[0] != '#') return resolveExport(*target, &name, 0, depth);
  // "OTHER.#12": by ordinal.
  uint32_t ordinal = 0;
  for (char c : name.substr(1)) {
    // The bound is tested before each multiply, so the value never exceeds 0xffff*10+9. "#70000"
    // gets through the loop and is rejected below.
    if (c < '0' || c > '9' || ordinal > 0xffff) throw PeError(user + " has a broken forwarded export " + forwarder);
    ordinal = ordinal * 10 + static_cast<uint32_t>(c - '0');
  }
  if (ordinal == 0 || ordinal > 0xffff) throw PeError(user + " has a broken forwarded export " + forwarder);
  return resolveExport(*target, nullptr, static_cast<uint16_t>(ordinal), depth);
}

// A single block per module: the template is copied to its start, the rest is zeroed, and its
// address goes into the static TLS array slot of the module's index.
void PeLoader::setUpThreadStorage(LoadedModule& m) {
  const auto tls = m.image->tls();
  if (!tls) return;
  // Checked by tls(): the template lies inside the image, the index too.
  const uint32_t templateSize = tls->templateEnd - tls->templateStart;
  const uint64_t size = uint64_t{templateSize} + tls->zeroFill;
  if (size > kMaxThreadStorage) {
    throw PeError(m.name + " asks for " + std::to_string(size) + " bytes of thread storage per thread");
  }
  // The first free slot among kStaticTlsModules.
  auto free = std::find(tlsIndexUsed.begin(), tlsIndexUsed.end(), false);
  if (free == tlsIndexUsed.end()) throw PeError("too many libraries with thread storage");
  // A module with an empty template and no zero fill still gets a 4-byte block.
  const uint32_t blockSize = size ? static_cast<uint32_t>(size) : 4;
  const uint32_t block = cpu->heap().allocate(blockSize);
  if (!block) throw PeError("no heap left for the thread storage of " + m.name);
  // The slot is claimed only after the allocation succeeded, so a failure leaves nothing behind to
  // undo.
  m.tlsIndex = static_cast<int>(free - tlsIndexUsed.begin());
  *free = true;
  m.tlsBlock = block;
  cpu->fill(m.tlsBlock, 0, blockSize);
  if (templateSize) cpu->write(m.tlsBlock, &m.image->bytes()[tls->templateStart], templateSize);
  cpu->write32(cpu->staticTlsArray() + 4 * static_cast<uint32_t>(m.tlsIndex), m.tlsBlock);
  // Written to emulated memory, not to the image buffer, which was copied out already.
  if (tls->indexRva) cpu->write32(m.base + tls->indexRva, static_cast<uint32_t>(m.tlsIndex));
}

// TLS callbacks run before DllMain; an entry RVA of 0 means there is no DllMain. started is set
// only on success, so release sends no detach to a module that never attached.
void PeLoader::startModule(LoadedModule& m) {
  try {
    runTlsCallbacks(m, kDllProcessAttach);
    if (m.image->entryPointRva()) {
      const uint32_t entry = m.base + m.image->entryPointRva();
      // Arguments are the module handle, the reason and a zero reserved pointer; a return of 0
      // means FALSE.
      if (cpu->call(entry, {m.base, kDllProcessAttach, 0}) == 0) {
        // As on Windows, a library that refuses to attach is detached at once and unloaded.
        try {
          cpu->call(entry, {m.base, kDllProcessDetach, 0});
        } catch (const PeError&) {
        }
        throw PeError("DllMain of " + m.name + " failed: it returned FALSE for process attach");
      }
    }
  } catch (const PeError& e) {
    const std::string text = e.what();
    // rfind(..., 0) == 0 is a prefix test: the refusal message is rethrown as is, and other errors
    // get the module name in front.
    if (text.rfind("DllMain of ", 0) == 0) throw;
    throw PeError(m.name + " failed to start: " + text);
  }
  m.started = true;
}

void PeLoader::runTlsCallbacks(LoadedModule& m, uint32_t reason) {
  auto tls = m.image->tls();
  if (!tls || !tls->callbacksRva) return;
  // The array is read from the running image (start-up code may fill it),
  // so each slot and each callback is checked as it comes.
  for (uint64_t at = tls->callbacksRva;; at += 4) {
    // at is 64-bit, so the test cannot wrap.
    if (at + 4 > m.size) throw PeError("its TLS callback array runs past the end of the image");
    const uint32_t callback = cpu->read32(m.base + static_cast<uint32_t>(at));
    if (!callback) break;
    // Each callback must point into this module's own range.
    if (callback < m.base || callback - m.base >= m.size) {
      throw PeError("its TLS callback " + hex(callback) + " lies outside the image");
    }
    cpu->call(callback, {m.base, reason, 0});
  }
}

void PeLoader::unload(LoadedModule& module) {
  if (module.system) return;
  if (--module.references > 0) return;
  release(module, true);
}

// Runs detach calls, frees thread storage, unmaps, erases the record and then unloads
// dependencies. Errors are only collected, so cleanup always finishes, and the first one is thrown
// at the end.
void PeLoader::release(LoadedModule& m, bool detach) {
  std::string error;
  if (detach && m.started) {
    try {
      runTlsCallbacks(m, kDllProcessDetach);
      if (m.image->entryPointRva()) cpu->call(m.base + m.image->entryPointRva(), {m.base, kDllProcessDetach, 0});
    } catch (const PeError& e) {
      error = m.name + " failed to detach: " + e.what();
    }
  }
  if (m.tlsIndex >= 0) {
    cpu->write32(cpu->staticTlsArray() + 4 * static_cast<uint32_t>(m.tlsIndex), 0);
    tlsIndexUsed[static_cast<size_t>(m.tlsIndex)] = false;
    cpu->heap().release(m.tlsBlock);
  }
  cpu->unmap(m.base);
  // Copied because erasing the record destroys m.
  const std::vector<LoadedModule*> dependencies = m.dependencies;
  modules.erase(std::find_if(modules.begin(), modules.end(), [&](const auto& p) { return p.get() == &m; }));
  for (LoadedModule* d : dependencies) {
    // Libraries that import from each other: the other one may be gone already.
    const bool present = std::any_of(modules.begin(), modules.end(), [&](const auto& p) { return p.get() == d; });
    if (!present) continue;
    try {
      unload(*d);
    } catch (const PeError& e) {
      if (error.empty()) error = e.what();
    }
  }
  if (!error.empty()) throw PeError(error);
}

std::vector<std::string> PeLoader::unimplementedImports(const LoadedModule& module) const {
  std::vector<std::string> list;
  if (!module.image) return list;
  for (const PeImport& imp : module.imports) {
    // The addresses bound at load are read back from the image buffer, and the ApiTable says which
    // are unimplemented stubs. A module without an image gives an empty list.
    if (table->isUnimplemented(module.image->read32(imp.iatRva))) {
      list.push_back(imp.dll + "!" + importLabel(imp));
    }
  }
  return list;
}
