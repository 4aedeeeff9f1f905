#include "PeLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Kernel32Api.h"
#include "MsvcrtApi.h"
#include "PeError.h"
#include "WindowsUiApi.h"

namespace {

constexpr uint32_t kDllProcessDetach = 0;
constexpr uint32_t kDllProcessAttach = 1;
constexpr uint32_t kHostBase = 0x00400000;
constexpr uint32_t kRelocatedSearchStart = 0x10000000;
constexpr uint32_t kSystemSearchStart = 0x70000000;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "kernel32" and "KERNEL32.DLL" name the same library.
std::string moduleKey(const std::string& name) {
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
      if (!needed || !next) next = m.get();
    }
    if (!next) break;
    try {
      release(*next, true);
    } catch (const std::exception&) {
      // The process ends anyway; a failing detach call changes nothing now.
    }
  }
}

// A page holding a minimal PE32 header, so that a module handle of the
// host program or of a system library points at real memory.
uint32_t PeLoader::mapSynthetic(const std::string& name, uint32_t from) {
  const uint32_t base = cpu->isFree(from, 0x1000) ? from : cpu->findFree(0x1000, from);
  if (!base) throw PeError("no room for the module " + name);
  cpu->map(base, 0x1000, name);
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
    if (lower(m->name) == key) return m.get();
  }
  if (!table->hasLibrary(key)) return nullptr;
  auto system = std::make_unique<LoadedModule>();
  system->name = key;
  system->system = true;
  system->references = 1;
  system->base = mapSynthetic(key, kSystemSearchStart);
  system->size = 0x1000;
  modules.push_back(std::move(system));
  return modules.back().get();
}

LoadedModule* PeLoader::moduleAt(uint32_t handle) {
  for (const auto& m : modules) {
    if (m->base == handle) return m.get();
  }
  return nullptr;
}

LoadedModule& PeLoader::load(const std::string& path, uint32_t base) {
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  if (LoadedModule* existing = findModule(name); existing && !existing->system) {
    ++existing->references;
    return *existing;
  }
  PeImage image = PeImage::fromFile(path);
  if (!image.isDll()) throw PeError(name + " is not a DLL");
  uint32_t target = base ? base : image.preferredBase();
  if (!cpu->isFree(target, image.size())) {
    if (base) throw PeError(name + " cannot load at the requested base: the range is taken");
    target = cpu->findFree(image.size(), kRelocatedSearchStart);
    if (!target) throw PeError("no room for " + name + " in the emulated address space");
  }
  image.relocate(target);

  auto owned = std::make_unique<LoadedModule>();
  LoadedModule& m = *owned;
  m.name = name;
  m.path = std::filesystem::absolute(path).lexically_normal().string();
  m.base = target;
  m.size = image.size();
  m.references = 1;
  m.image = std::move(image);
  cpu->map(target, m.size, name);
  modules.push_back(std::move(owned));
  try {
    m.imports = m.image->imports();
    for (const PeImport& imp : m.imports) m.image->write32(imp.iatRva, bindImport(m, imp));
    cpu->write(target, m.image->bytes().data(), m.size);
    startModule(m);
  } catch (const PeError&) {
    try {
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
  if (table->hasLibrary(import.dll)) {
    return import.name.empty() ? table->resolve(import.dll, import.ordinal) : table->resolve(import.dll, import.name);
  }
  LoadedModule* dependency = findModule(import.dll);
  const bool counted = dependency && std::find(module.dependencies.begin(), module.dependencies.end(), dependency) !=
                                         module.dependencies.end();
  if (!dependency) {
    // Dependencies are looked for next to the importing library.
    const std::filesystem::path folder = std::filesystem::path(module.path).parent_path();
    std::string found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (lower(entry.path().filename().string()) == moduleKey(import.dll)) found = entry.path().string();
    }
    if (found.empty()) {
      throw PeError(module.name + " imports from " + import.dll +
                    ", which the loader does not provide and which is not next to it");
    }
    dependency = &load(found);
    module.dependencies.push_back(dependency);
  } else if (!counted) {
    ++dependency->references;
    module.dependencies.push_back(dependency);
  }
  const uint32_t address =
      import.name.empty() ? exportAddress(*dependency, import.ordinal) : exportAddress(*dependency, import.name);
  if (!address) throw PeError(module.name + " imports " + what + " from " + dependency->name + ", which lacks it");
  return address;
}

uint32_t PeLoader::exportAddress(const LoadedModule& module, const std::string& name) {
  if (module.system) return table->hasLibrary(module.name) ? table->resolve(module.name, name) : 0;
  auto e = module.image->exportByName(name);
  if (!e) return 0;
  return e->forwarder.empty() ? module.base + e->rva : resolveForwarder(e->forwarder, module.name, 0);
}

uint32_t PeLoader::exportAddress(const LoadedModule& module, uint16_t ordinal) {
  if (module.system) return table->hasLibrary(module.name) ? table->resolve(module.name, ordinal) : 0;
  auto e = module.image->exportByOrdinal(ordinal);
  if (!e) return 0;
  return e->forwarder.empty() ? module.base + e->rva : resolveForwarder(e->forwarder, module.name, 0);
}

uint32_t PeLoader::resolveForwarder(const std::string& forwarder, const std::string& user, int depth) {
  const size_t dot = forwarder.rfind('.');
  if (dot == std::string::npos || depth > 8) throw PeError(user + " has a broken forwarded export " + forwarder);
  const std::string dll = forwarder.substr(0, dot) + ".dll";
  const std::string name = forwarder.substr(dot + 1);
  LoadedModule* target = findModule(dll);
  if (!target) throw PeError(user + " forwards an export to " + dll + ", which is not loaded");
  if (!name.empty() && name[0] == '#') return exportAddress(*target, static_cast<uint16_t>(std::stoul(name.substr(1))));
  return exportAddress(*target, name);
}

void PeLoader::startModule(LoadedModule& m) {
  if (auto tls = m.image->tls()) {
    auto free = std::find(tlsIndexUsed.begin(), tlsIndexUsed.end(), false);
    if (free == tlsIndexUsed.end()) throw PeError("too many libraries with thread storage");
    m.tlsIndex = static_cast<int>(free - tlsIndexUsed.begin());
    *free = true;
    const uint32_t templateSize = tls->templateEnd - tls->templateStart;
    const uint32_t size = templateSize + tls->zeroFill;
    m.tlsBlock = cpu->heap().allocate(size ? size : 4);
    if (!m.tlsBlock) throw PeError("no heap left for the thread storage of " + m.name);
    cpu->fill(m.tlsBlock, 0, size ? size : 4);
    if (templateSize) cpu->write(m.tlsBlock, &m.image->bytes()[tls->templateStart], templateSize);
    cpu->write32(cpu->staticTlsArray() + 4 * static_cast<uint32_t>(m.tlsIndex), m.tlsBlock);
    if (tls->indexRva) cpu->write32(m.base + tls->indexRva, static_cast<uint32_t>(m.tlsIndex));
  }
  try {
    runTlsCallbacks(m, kDllProcessAttach);
    if (m.image->entryPointRva()) {
      const uint32_t entry = m.base + m.image->entryPointRva();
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
    if (text.rfind("DllMain of ", 0) == 0) throw;
    throw PeError(m.name + " failed to start: " + text);
  }
  m.started = true;
}

void PeLoader::runTlsCallbacks(LoadedModule& m, uint32_t reason) {
  auto tls = m.image->tls();
  if (!tls || !tls->callbacksRva) return;
  for (uint32_t at = m.base + tls->callbacksRva;; at += 4) {
    const uint32_t callback = cpu->read32(at);
    if (!callback) break;
    cpu->call(callback, {m.base, reason, 0});
  }
}

void PeLoader::unload(LoadedModule& module) {
  if (module.system) return;
  if (--module.references > 0) return;
  release(module, true);
}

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
  const std::vector<LoadedModule*> dependencies = m.dependencies;
  modules.erase(std::find_if(modules.begin(), modules.end(), [&](const auto& p) { return p.get() == &m; }));
  for (LoadedModule* d : dependencies) {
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
    if (table->isUnimplemented(module.image->read32(imp.iatRva))) {
      list.push_back(imp.dll + "!" + importLabel(imp));
    }
  }
  return list;
}
