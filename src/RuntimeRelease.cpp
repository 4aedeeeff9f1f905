// Every library we ship (VST 2.4 plug-ins, the LV2 edition's plug-ins and
// UIs) carries its own C++ runtime. Hosts load and unload them again and
// again (a scan, a UI's window opened and closed): the runtime's emergency
// exception pool, allocated at every load, is handed back at every unload.
#include <cstddef>  // the C++ runtime's configuration: __GLIBCXX__

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() noexcept;
}

__attribute__((destructor)) static void releaseRuntimePool() {
  __gnu_cxx::__freeres();
}
#endif
